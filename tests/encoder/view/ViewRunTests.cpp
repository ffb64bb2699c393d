// Whole interactive runs driven by command ids: each kind of source into a new file, a stop in the middle, an
// existing destination (its question, from the menu, in the program's window over the main window), and the view
// destroyed while it runs.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "MenuItems.h"
#include "OpenWatch.h"
#include "RunFiles.h"
#include "Screenshot.h"
#include "ViewFixture.h"
#include "codecs/CodecDll.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "dialogs/FileExistsWnd.h"
#include "plat/fake_wave.h"
#include "plat/message_box.h"
#include "ui/boxes/QtMessageBoxPresenter.h"
#include "ui/commands/CommandIds.h"
#include "ui/dialogs/TemplateDialog.h"
#include "ui/dialogs/Unattended.h"

namespace {

constexpr std::uint32_t kRate = 8000;

class ViewRun : public ViewTest {
protected:
    // The decoded destination follows the source.
    void ExpectCodedFrom(const std::string& path, const std::vector<std::int16_t>& source, std::uint32_t rate) {
        const ClipContents clip = ReadClip(path);
        ASSERT_TRUE(clip.opened) << path;
        EXPECT_EQ(clip.version, 3);
        EXPECT_EQ(clip.codecId, "lpcJ");
        EXPECT_EQ(clip.dataLength % 20, 0u);
        const std::size_t frames = (source.size() * kRate / rate + 159) / 160;
        EXPECT_NEAR(static_cast<double>(clip.dataLength) / 20.0, static_cast<double>(frames), 2.0);
        CCodecDll* codec = Frame().FindCodec(1);
        ASSERT_NE(codec, nullptr);
        const std::vector<std::int16_t> decoded = DecodeAll(*codec, clip.data);
        EXPECT_GT(EnvelopeCorrelation(decoded, source, rate), 0.85);
    }
    // The file a run writes under its temporary name holds more than bytes.
    bool NewFileHolds(std::uintmax_t bytes) const {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path(), error)) {
            if (entry.path().filename().string().starts_with("tmpenc") && entry.file_size(error) > bytes) return true;
        }
        return false;
    }
    void Describe(const std::string& title) {
        Type(1004, title);
        Type(1005, "An Author");
        Type(1006, "(c) 2026");
    }
};

TEST_F(ViewRun, EachKindOfSourceGivesAFinishedFileWithTheTypedDescription) {
    const std::vector<std::int16_t> speech = BuzzSignal(2 * kRate, kRate);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool raw;
    };
    const Case cases[] = {
        {"wave.wav", Wave16(speech, kRate), false},
        {"sun.au", AuMuLaw(speech, kRate), false},
        {"raw.pcm", Raw16(speech), true},
    };
    CTesselView& view = Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearBoxes();
        const std::string source = m_dir.Write(c.name, c.bytes);
        // The raw file's format comes from the format dialog: 8000 Hz, Windows PCM, 16 bits.
        if (c.raw) {
            AnswerNextDialog([](QWidget& dialog) {
                auto& format = dynamic_cast<CTemplateDialog&>(dialog);
                qobject_cast<QAbstractButton*>(format.GetDlgItem(1045))->click();
                qobject_cast<QAbstractButton*>(format.GetDlgItem(1))->click();
            });
        }
        EnterPath(1010, source);
        ASSERT_NE(view.GetSource(), nullptr);
        const std::string destination = source.substr(0, source.rfind('.')) + ".qd";
        EXPECT_EQ(view.DestinationPath(), destination);
        Describe(std::string("Title of ") + c.name);
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(Frame().StatusPaneText(1), QStringLiteral("Encoding process has finished"));
        // The run leaves the modes and their tabs as they were.
        EXPECT_FALSE(view.Tab(1011)->IsInactive());
        EXPECT_TRUE(view.Tab(1012)->IsInactive());
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        const ClipContents clip = ReadClip(destination);
        EXPECT_EQ(clip.title, std::string("Title of ") + c.name);
        EXPECT_EQ(clip.author, "An Author");
        EXPECT_EQ(clip.copyright, "(c) 2026");
        ExpectCodedFrom(destination, speech, kRate);
    }
}

TEST_F(ViewRun, ACompressedSourceIsCopiedWithItsCodecAndDescription) {
    const std::vector<std::int16_t> speech = BuzzSignal(kRate, kRate);
    CTesselView& view = Start();
    CCodecDll* codec = Frame().FindCodec(1);
    ASSERT_NE(codec, nullptr);
    const std::string source = File("coded.qd");
    WriteClip(source, {"Coded", "Someone", "Nobody"}, 1, "lpcJ", EncodeAll(*codec, speech, kRate), 20);
    const std::string destination = File("copy.qd");
    EnterPath(1010, source);
    ASSERT_NE(view.GetSource(), nullptr);
    EXPECT_TRUE(view.IsSourceCompressed());
    EXPECT_EQ(Edit(1004)->text(), QStringLiteral("Coded"));
    EXPECT_FALSE(view.GetDlgItem(1008)->isEnabled());
    EnterPath(1020, destination);
    ASSERT_TRUE(RunToEnd());
    const ClipContents clip = ReadClip(destination);
    EXPECT_EQ(clip.title, "Coded");
    EXPECT_EQ(clip.data, ReadClip(source).data);
}

TEST_F(ViewRun, AStopInTheMiddleLeavesAReadableFileOfWhatWasCoded) {
    const std::vector<std::int16_t> speech = BuzzSignal(600 * kRate, kRate);
    CTesselView& view = Start();
    const std::string source = m_dir.Write("long.wav", Wave16(speech, kRate));
    EnterPath(1010, source);
    Frame().Invoke(ID_START_ENCODING);
    ASSERT_TRUE(DispatchUntil([&] { return view.Engine().IsEncoding(); }));
    DispatchUntil([] { return false; }, 300);
    SaveScreenshot(Frame(), "view-running");
    EXPECT_FALSE(view.GetDlgItem(1010)->isEnabled());
    EXPECT_FALSE(view.GetDlgItem(1004)->isEnabled());
    EXPECT_TRUE(Frame().Invoke(ID_STOP_ENCODING));
    ASSERT_TRUE(DispatchUntil([&] { return !view.Engine().IsEncoding(); }));
    const ClipContents clip = ReadClip(File("long.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_GT(clip.dataLength, 0u);
    EXPECT_LT(clip.dataLength, 600u * 50u * 20u);
    EXPECT_EQ(clip.data.size(), clip.dataLength);
    EXPECT_TRUE(view.GetDlgItem(1010)->isEnabled());
}

TEST_F(ViewRun, AnExistingCompressedDestinationIsReplacedOnlyWhenTheQuestionSaysSo) {
    const std::vector<std::int16_t> speech = BuzzSignal(kRate, kRate);
    CTesselView& view = Start();
    const std::string destination = File("talk.qd");
    EnterPath(1010, m_dir.Write("talk.wav", Wave16(speech, kRate)));
    Type(1004, "First");
    ASSERT_TRUE(RunToEnd());
    ASSERT_EQ(ReadClip(destination).title, "First");
    EXPECT_EQ(m_existsAsked, 0);
    const std::vector<std::uint8_t> first = m_dir.Read("talk.qd");

    const std::vector<std::int16_t> other = BuzzSignal(2 * kRate, kRate);
    m_dir.Write("talk.wav", Wave16(other, kRate));
    view.SelectModeButton(view.Tab(1012));
    view.SelectModeButton(view.Tab(1011));
    Type(1004, "Second");
    m_existsAnswer = 2; // Cancel
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_existsAsked, 1);
    EXPECT_EQ(m_dir.Read("talk.qd"), first);
    m_existsAnswer = 1; // OK: replace the contents, take the form's description
    m_existsDescription = 1;
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_existsAsked, 2);
    EXPECT_EQ(ReadClip(destination).title, "Second");
    ExpectCodedFrom(destination, other, kRate);
}

TEST_F(ViewRun, TheFileExistsQuestionOpensOwnedByTheMainWindow) {
    const std::vector<std::int16_t> speech = BuzzSignal(kRate, kRate);
    Start();
    EnterPath(1010, m_dir.Write("talk.wav", Wave16(speech, kRate)));
    ASSERT_TRUE(RunToEnd());
    const std::vector<std::uint8_t> first = m_dir.Read("talk.qd");

    // The program's own presenter: the real window, answered with its Cancel button.
    SetFileExistsPresenter(m_app->FileExistsWindow());
    QWidget* owner = nullptr;
    bool asked = false;
    AnswerNextDialog([&](QWidget& dialog) {
        auto* window = dynamic_cast<CFileExistsWnd*>(&dialog);
        asked = window != nullptr;
        if (window == nullptr) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return;
        }
        owner = window->parentWidget();
        SaveScreenshot(*window, "file-exists-question");
        QTest::mouseClick(window->Controls().Get<QPushButton>(2), Qt::LeftButton);
    });
    ASSERT_TRUE(ChooseMenuItem(Frame(), QStringLiteral("En&code"), QStringLiteral("&Start Encoding")));
    ASSERT_TRUE(DispatchUntil([&] { return asked && !Frame().IsEncoding() && !View().Engine().IsEncoding(); }));
    EXPECT_EQ(owner, &Frame());
    EXPECT_EQ(m_dir.Read("talk.qd"), first);
}

// A file that another program puts under the destination's name after the path was derived (when none stood
// there) is asked about at the start like one that stood there from the first: a compressed file by the
// file-exists question, any other by the replace question. Declined, the file stays as that program left it.
TEST_F(ViewRun, AFileThatAppearedBeforeTheStartIsAskedAbout) {
    const std::vector<std::int16_t> speech = BuzzSignal(kRate, kRate);
    CTesselView& view = Start();
    QToolBar* toolBar = Frame().ToolBar();
    QWidget* startButton = toolBar->widgetForAction(toolBar->actions().front());
    ASSERT_NE(startButton, nullptr);
    CCodecDll* codec = Frame().FindCodec(1);
    ASSERT_NE(codec, nullptr);
    const struct {
        const char* stem;
        bool compressed;
    } cases[] = {{"coded", true}, {"notes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        ClearBoxes();
        m_existsAsked = 0;
        m_existsAnswer = 2; // Cancel
        plat::RecordedMessageBoxes().answers = {plat::IDNO};
        const std::string stem = c.stem;
        EnterPath(1010, m_dir.Write(stem + ".wav", Wave16(speech, kRate)));
        ASSERT_EQ(view.DestinationPath(), File(stem + ".qd"));
        ASSERT_FALSE(m_dir.Exists(stem + ".qd"));
        if (c.compressed) {
            WriteClip(File(stem + ".qd"), {"Other", "Another Program", ""}, 1, "lpcJ", EncodeAll(*codec, speech, kRate),
                      20);
        } else {
            m_dir.WriteText(stem + ".qd", "written by another program\n");
        }
        const std::vector<std::uint8_t> before = m_dir.Read(stem + ".qd");
        // The idle update enables the button once a source is set.
        ASSERT_TRUE(DispatchUntil([&] { return startButton->isEnabled(); }, 5000));
        QTest::mouseClick(startButton, Qt::LeftButton);
        ASSERT_TRUE(Frame().IsEncoding());
        ASSERT_TRUE(DispatchUntil([&] { return !Frame().IsEncoding() && !view.Engine().IsEncoding(); }));
        EXPECT_EQ(m_existsAsked, c.compressed ? 1 : 0);
        EXPECT_EQ(BoxTexts(), c.compressed ? std::vector<std::string>{}
                                           : std::vector<std::string>{LoadString(IDS_REPLACE_DESTINATION)});
        EXPECT_EQ(m_dir.Read(stem + ".qd"), before);
    }
}

TEST_F(ViewRun, ALiveRunRecordsUntilStoppedIntoAFinishedFile) {
    std::filesystem::copy_file(QD_CAPTURE_PLUGIN, std::filesystem::path(m_plugins.Path()) / "micgrab.so");
    CTesselView& view = Start();
    view.SelectModeButton(view.Tab(1012));
    EnterPath(1020, File("live.qd"));
    Type(1004, "Live Take");
    Frame().Invoke(ID_START_ENCODING);
    ASSERT_TRUE(DispatchUntil([&] { return view.Engine().IsEncoding(); }));
    EXPECT_TRUE(view.InputPanel().Fields().size() >= 1);
    // The fake card fills eight buffers.
    for (int i = 0; i < 8; ++i) {
        plat::FakeWave().Record(1);
        DispatchUntil([] { return false; }, 30);
    }
    SaveScreenshot(Frame(), "view-live-running");
    Frame().Invoke(ID_STOP_ENCODING);
    ASSERT_TRUE(DispatchUntil([&] { return !view.Engine().IsEncoding() && !Frame().IsStopRequested(); }));
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    const ClipContents clip = ReadClip(File("live.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.title, "Live Take");
    EXPECT_GT(clip.dataLength, 0u);
    EXPECT_EQ(clip.dataLength % 20, 0u);
}

TEST_F(ViewRun, ABatchRunThatEndsClosesTheWindowWithoutStoringPreferences) {
    const std::vector<std::int16_t> speech = BuzzSignal(2 * kRate, kRate);
    const std::string source = m_dir.Write("batch.wav", Wave16(speech, kRate));
    m_dir.WriteText("batch.ini", "[Default Settings]\nTitle=Batch Title\nAuthor=Batch Author\n");
    ASSERT_TRUE(StartBatch({QString::fromStdString(source), QString::fromStdString(File("batch.ini"))}));
    DispatchUntil([&] { return !Frame().isVisible(); }, 5000);
    EXPECT_FALSE(Frame().isVisible());
    EXPECT_TRUE(m_settings->writes.empty());
    EXPECT_EQ(m_app->ExitStatus(0), 0);
    const ClipContents clip = ReadClip(File("batch.qd"));
    EXPECT_EQ(clip.title, "Batch Title");
    EXPECT_EQ(clip.author, "Batch Author");
    ExpectCodedFrom(File("batch.qd"), speech, kRate);
}

// A settings file larger than any settings file would be is not read at all, nor is one that cannot be read:
// the run says so in one line on standard error and goes on with every key's default. No box waits for an
// answer, also where boxes are shown and answered (a batch run with a display).
TEST_F(ViewRun, ABatchSettingsFileRefusedWholeIsOneLineAndNoBox) {
    const std::vector<std::int16_t> speech = BuzzSignal(kRate, kRate);
    const std::string source = m_dir.Write("batch.wav", Wave16(speech, kRate));
    std::string text = "[Default Settings]\nTitle=Batch Title\n";
    while (text.size() < (2u << 20)) text += "; " + std::string(1000, 'x') + "\n";
    const std::string large = m_dir.WriteText("batch.ini", text);
    const std::string missing = File("missing.ini");
    const std::string directory = File("folder.ini");
    std::filesystem::create_directory(directory);
    const std::pair<std::string, std::string> cases[] = {
        {large, "The settings file " + large + " is larger than 1 MiB; its settings are not used."},
        {missing,
         "cannot read settings file " + missing + " (No such file or directory): every setting takes its default"},
        {directory, "cannot read settings file " + directory + " (Is a directory): every setting takes its default"},
    };
    SetUnattendedLinePrefix("encoder: ");
    for (const bool shownBoxes : {false, true}) {
        for (const auto& [settings, message] : cases) {
            SCOPED_TRACE(settings + (shownBoxes ? ", boxes shown" : ", boxes recorded"));
            ClearBoxes();
            // A box that is shown all the same is closed, so that the run goes on to tell.
            int boxesShown = 0;
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    ++boxesShown;
                    box->reject();
                }
            });
            if (shownBoxes) {
                plat::SetMessageBoxPresenter(MakeQtMessageBoxPresenter({{}, true, "encoder: "}));
                closer.start(50);
            }
            std::filesystem::remove(File("batch.qd"));
            testing::internal::CaptureStderr();
            const bool made = StartBatch({QString::fromStdString(source), QString::fromStdString(settings)});
            const std::string err = testing::internal::GetCapturedStderr();
            plat::SetMessageBoxPresenter({});
            ASSERT_TRUE(made);
            DispatchUntil([&] { return !Frame().isVisible(); }, 5000);
            EXPECT_FALSE(Frame().isVisible());
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
            EXPECT_EQ(boxesShown, 0);
            EXPECT_EQ(err, "encoder: Quendel Encoder Error: " + message + "\n");
            const ClipContents clip = ReadClip(File("batch.qd"));
            EXPECT_EQ(clip.title, "");
            ExpectCodedFrom(File("batch.qd"), speech, kRate);
            m_app.reset();
        }
    }
    SetUnattendedLinePrefix({});
}

// In a folder everyone may write, another user made the destination's name a link to one of the runner's
// files: the batch run refuses it with a message before anything is written.
TEST_F(ViewRun, ABatchRunDoesNotFollowALinkAnotherUserPlantedAtTheDestination) {
    TempDir shared, mine;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string victim = mine.WriteText("precious", "precious");
    const std::string source = shared.Write("batch.wav", Wave16(BuzzSignal(kRate, kRate), kRate));
    const std::string planted = shared.File("batch.qd");
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    if (::lchown(planted.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only root gives links away";
    ASSERT_TRUE(StartBatch({QString::fromStdString(source)}));
    DispatchUntil([&] { return !Frame().isVisible(); }, 5000);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Will not follow another user's link " + planted + "."});
    EXPECT_NE(m_app->ExitStatus(0), 0);
    EXPECT_TRUE(ReadFileText(victim) == "precious") << "the runner's file was replaced";
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

// The destination a source's name gives is another user's link to a clip of the runner's: the view does not
// open the clip to show it, and the run refuses the link with its message.
TEST_F(ViewRun, ALinkAnotherUserPlantedAtTheDestinationIsNotOpenedToBeShown) {
    TempDir shared, mine;
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string victim = mine.File("v.qd");
    WriteClip(victim, {"Victim", "", ""}, 1, "lpcJ", std::vector<std::uint8_t>(200, 7), 20);
    const std::string source = shared.Write("t2.wav", Wave16(BuzzSignal(kRate, kRate), kRate));
    const std::string planted = shared.File("t2.qd");
    ASSERT_EQ(::symlink(victim.c_str(), planted.c_str()), 0);
    if (::lchown(planted.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only root gives links away";
    OpenWatch watch(victim);
    ASSERT_TRUE(watch.Watching());
    CTesselView& view = Start();
    EnterPath(1010, source);
    EXPECT_EQ(view.DestinationPath(), planted);
    EXPECT_EQ(watch.Opens(), 0) << "named";
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(watch.Opens(), 0) << "run";
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Will not follow another user's link " + planted + "."});
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(ReadClip(victim).title, "Victim");
}

TEST_F(ViewRun, ABatchRunStoppedFromTheWindowKeepsItOpenAndInteractive) {
    const std::string source = m_dir.Write("long.wav", Wave16(BuzzSignal(600 * kRate, kRate), kRate));
    // The user presses Stop once the run is under way.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [this, &stopper] {
        if (m_app && m_app->MainFrame() && m_app->MainFrame()->ActiveView() && View().Engine().IsEncoding()) {
            stopper.stop();
            Frame().Invoke(ID_STOP_ENCODING);
        }
    });
    stopper.start(20);
    ASSERT_TRUE(StartBatch({QString::fromStdString(source)}));
    DispatchUntil([] { return false; }, 200);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_FALSE(Frame().IsBatchMode());
    EXPECT_NE(m_app->ExitStatus(0), 0);
    const ClipContents clip = ReadClip(File("long.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.data.size(), clip.dataLength);
    // Closing the window now stores the preferences, as after any interactive run.
    Frame().close();
    EXPECT_FALSE(m_settings->writes.empty());
}

// A termination signal to the window during a run (a logout): the run stops, the file that was there stays
// as it was with the part beside it, and the window ends as its Close command does after a run, storing its
// preferences. Nobody is there to answer a box: the message that names the part is a line on standard error.
TEST_F(ViewRun, ASignalToTheWindowDuringARunStopsItAndEndsTheProgram) {
    plat::SetMessageBoxPresenter(MakeQtMessageBoxPresenter({{}, true, "encoder: "}));
    CTesselView& view = Start();
    const std::string source = m_dir.Write("long.wav", Wave16(BuzzSignal(600 * kRate, kRate), kRate));
    WriteClip(File("long.qd"), {"Old", "", ""}, 1, "lpcJ", std::vector<std::uint8_t>(2000, 7), 20);
    const std::vector<std::uint8_t> before = m_dir.Read("long.qd");
    EnterPath(1010, source);
    m_existsAnswer = 1; // OK: replace it
    Frame().Invoke(ID_START_ENCODING);
    ASSERT_TRUE(DispatchUntil([&] { return view.Engine().IsEncoding(); }));
    DispatchUntil([] { return false; }, 200);
    testing::internal::CaptureStderr();
    std::raise(SIGTERM);
    const bool closed = DispatchUntil([&] { return !Frame().isVisible(); });
    const std::string err = testing::internal::GetCapturedStderr();
    plat::SetMessageBoxPresenter({});
    ASSERT_TRUE(closed);
    EXPECT_FALSE(m_settings->writes.empty());
    EXPECT_EQ(m_dir.Read("long.qd"), before);
    const std::string part = std::filesystem::canonical(m_dir.Path()).string() + "/long.part.qd";
    const ClipContents clip = ReadClip(part);
    ASSERT_TRUE(clip.opened);
    EXPECT_GT(clip.dataLength, 0u);
    EXPECT_EQ(clip.data.size(), clip.dataLength);
    EXPECT_EQ(err, "encoder: Quendel Encoder Error: The run was stopped: the earlier file stays as it was, and "
                   "what was coded is in " +
                       part + ".\n");
    EXPECT_EQ(m_dir.List(), (std::vector<std::string>{"long.part.qd", "long.qd", "long.wav"}));
}

TEST_F(ViewRun, DestroyingTheViewMidRunFinishesTheDestination) {
    const std::vector<std::int16_t> speech = BuzzSignal(600 * kRate, kRate);
    CTesselView& view = Start();
    EnterPath(1010, m_dir.Write("long.wav", Wave16(speech, kRate)));
    Frame().Invoke(ID_START_ENCODING);
    ASSERT_TRUE(DispatchUntil([&] { return view.Engine().IsEncoding(); }));
    // Some frames coded, however slowly the machine codes them.
    ASSERT_TRUE(DispatchUntil([&] { return NewFileHolds(100); }));
    ASSERT_TRUE(view.Engine().IsEncoding());
    m_app.reset();
    const ClipContents clip = ReadClip(File("long.qd"));
    ASSERT_TRUE(clip.opened);
    EXPECT_GT(clip.dataLength, 0u);
    EXPECT_EQ(clip.data.size(), clip.dataLength);
}

} // namespace
