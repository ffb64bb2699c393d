// Batch runs through the encoding view that end: a run that fails ends the program with a non-zero status
// as a complete one ends it with zero, a termination signal ends it also while a dialog waits for an answer,
// and a stop or a signal at any step of the run's start ends it too.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "FileSizeLimit.h"
#include "RunFiles.h"
#include "ViewFixture.h"
#include "app/TerminationSignals.h"
#include "ui/boxes/QtMessageBoxPresenter.h"
#include "ui/commands/CommandIds.h"

namespace {

constexpr std::uint32_t kRate = 8000;

class ViewBatchEnd : public ViewTest {
protected:
    ~ViewBatchEnd() override { plat::SetMessageBoxPresenter({}); }

    // The batch run's window has closed and the program's status says the run failed.
    void ExpectProgramEndedIncomplete(const char* what) {
        EXPECT_TRUE(DispatchUntil([&] { return !Frame().isVisible(); }, 30000)) << what << ": the window stays open";
        EXPECT_TRUE(Frame().IsBatchMode()) << what;
        EXPECT_EQ(m_app->ExitStatus(0), 1) << what;
    }

    std::string m_source = m_dir.Write("talk.wav", Wave16(BuzzSignal(5 * kRate, kRate), kRate));
};

TEST_F(ViewBatchEnd, ARunThatFailsEndsTheProgramWithItsMessage) {
    AddCodec("codec_refuses_encoder", "qd3202_r.so");
    const std::string first = m_dir.WriteText("first.ini", "[Default Settings]\nCompression=1\n");
    const std::string second = m_dir.WriteText("second.ini", "[Default Settings]\nCompression=2\n");
    const std::string destination = File("talk.qd");
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string settings;
        rlim_t sizeLimit; // 0: none
        std::string message;
    };
    const Case cases[] = {
        {"a write that fails", [] {}, first, 2000, "Could not write file " + destination + "."},
        {"a destination that is a directory", [&] { std::filesystem::create_directory(destination); }, first, 0,
         "Could not write file " + destination + "."},
        {"a destination that is a dangling link",
         [&] { std::filesystem::create_symlink(File("missing/talk.qd"), destination); }, first, 0,
         "Could not write file " + destination + "."},
        {"a codec that refuses to encode", [] {}, second, 0, "Could not retrieve the encoder."},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(destination);
        c.prepare();
        ClearBoxes();
        const QStringList arguments{QString::fromStdString(m_source), QString::fromStdString(c.settings)};
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
            ASSERT_TRUE(StartBatch(arguments)) << c.what;
        }
        ExpectProgramEndedIncomplete(c.what);
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.what;
        m_app.reset();
    }
}

TEST_F(ViewBatchEnd, ASignalEndsTheProgramWhileADialogWaitsForAnAnswer) {
    struct Case {
        const char* what;
        std::string source;
        bool realBoxes; // message boxes shown as the program shows them, waiting for a click
    };
    const Case cases[] = {
        {"the source format dialog", m_dir.WriteText("notes.wav", "These are notes, not audio.\n"), false},
        {"an error box", File("absent.wav"), true},
    };
    for (const Case& c : cases) {
        if (c.realBoxes) plat::SetMessageBoxPresenter(MakeQtMessageBoxPresenter(QtMessageBoxOptions{{}, true, {}}));
        bool signalled = false;
        bool leftOpen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!signalled && QApplication::activeModalWidget() != nullptr) {
                signalled = true;
                std::raise(SIGTERM);
            }
        });
        poll.start(5);
        // Ends a dialog the signal left open, so that the test ends.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                leftOpen = true;
                dialog->reject();
            }
        });
        rescue.start(30000);
        m_settings = new MemorySettings;
        m_app = std::make_unique<CEncoderApp>(m_settings);
        ASSERT_TRUE(m_app->InitInstance({QStringLiteral("encoder"), QString::fromStdString(c.source)})) << c.what;
        // The window closes in the program's own loop, which a close before it would leave running.
        EXPECT_TRUE(Frame().isVisible()) << c.what;
        poll.stop();
        EXPECT_TRUE(signalled) << c.what << ": no dialog opened";
        EXPECT_FALSE(leftOpen) << c.what << ": the signal left the dialog open";
        ExpectProgramEndedIncomplete(c.what);
        EXPECT_FALSE(std::filesystem::exists(File("notes.qd"))) << c.what;
        plat::SetMessageBoxPresenter({});
        m_app.reset();
    }
}

// Acts once at a moment of a batch run's start: as the start that the frame posts to the view is about to
// run, or once the engine has begun the run and the start has not returned to the loop yet. (The form's checks
// before that send nothing a signal could come with.)
class AtStartStep : public QObject {
public:
    enum Moment { kBeforeQueuedStart, kOnceRunBegun };

    AtStartStep(const std::unique_ptr<CEncoderApp>& app, Moment moment, std::function<void()> act)
            : m_app(app), m_moment(moment), m_act(std::move(act)) {
        QApplication::instance()->installEventFilter(this);
    }
    ~AtStartStep() override { QApplication::instance()->removeEventFilter(this); }
    bool Acted() const { return m_acted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_acted || !m_act || !m_app || m_app->MainFrame() == nullptr) return false;
        CMainFrame& frame = *m_app->MainFrame();
        auto* view = dynamic_cast<CTesselView*>(frame.ActiveView());
        if (view == nullptr) return false;
        if (m_inStart) {
            if (event != m_start && view->Engine().IsEncoding()) Act();
            return false;
        }
        if (event->type() != QEvent::MetaCall || !frame.IsEncoding() || watched != &view->Widget()) return false;
        if (m_moment == kBeforeQueuedStart) {
            Act();
            return false;
        }
        // Delivered from here, so that what the start sends meanwhile is seen as inside it.
        m_inStart = true;
        m_start = event;
        QCoreApplication::sendEvent(watched, event);
        m_inStart = false;
        return true;
    }

private:
    void Act() {
        m_acted = true;
        m_act();
    }

    const std::unique_ptr<CEncoderApp>& m_app;
    Moment m_moment;
    std::function<void()> m_act;
    bool m_acted = false;
    bool m_inStart = false;
    const QEvent* m_start = nullptr;
};

// Whatever step of the start a stop or a signal comes at, the program ends by itself with status 1 and leaves
// no temporary file; a run that had not begun leaves nothing under the destination's name, one that had begun
// its part.
TEST_F(ViewBatchEnd, AStopOrASignalAtEachStepOfTheStartEndsTheProgram) {
    AddCodec("codec_signals_while_coding", "qd3202_s.so");
    // Long enough that no run ends before the signal is taken.
    const std::string source = m_dir.Write("long.wav", Wave16(BuzzSignal(600 * kRate, kRate), kRate));
    m_dir.WriteText("plain.ini", "[Default Settings]\nCompression=1\n");
    m_dir.WriteText("coding.ini", "[Default Settings]\nCompression=2\n");
    const auto signalTaken = [] {
        std::raise(SIGTERM);
        CTerminationSignals::TakePending();
    };
    const auto signalPending = [] { std::raise(SIGTERM); };
    struct Case {
        const char* what;
        AtStartStep::Moment moment;
        std::function<void()> act; // none: the codec raises the signal as it codes the first frame
        const char* settings;
        bool runBegins;
    };
    const Case cases[] = {
        {"the stop command before the queued start runs", AtStartStep::kBeforeQueuedStart,
         [this] { Frame().SendCommand(ID_STOP_ENCODING); }, "plain.ini", false},
        {"a signal taken before the queued start runs", AtStartStep::kBeforeQueuedStart, signalTaken, "plain.ini",
         false},
        {"a signal that the queued start takes", AtStartStep::kBeforeQueuedStart, signalPending, "plain.ini", false},
        {"a signal taken once the run has begun", AtStartStep::kOnceRunBegun, signalTaken, "plain.ini", true},
        {"a signal that comes once the run has begun", AtStartStep::kOnceRunBegun, signalPending, "plain.ini", true},
        {"a signal as the run codes its first frame", AtStartStep::kBeforeQueuedStart, nullptr, "coding.ini", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AtStartStep step(m_app, c.moment, c.act);
        ASSERT_TRUE(StartBatch({QString::fromStdString(source), QString::fromStdString(File(c.settings))}));
        EXPECT_EQ(step.Acted(), c.act != nullptr);
        ExpectProgramEndedIncomplete(c.what);
        m_app.reset();
        std::vector<std::string> left{"coding.ini", "long.wav", "plain.ini", "talk.wav"};
        if (c.runBegins) {
            const ClipContents clip = ReadClip(File("long.qd"));
            EXPECT_TRUE(clip.opened);
            EXPECT_EQ(clip.data.size(), clip.dataLength);
            left.insert(left.begin() + 1, "long.qd");
        }
        EXPECT_EQ(m_dir.List(), left);
        std::filesystem::remove(File("long.qd"));
    }
}

} // namespace
