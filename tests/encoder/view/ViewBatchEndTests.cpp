// Batch runs through the encoding view that end: a run that fails ends the program with a non-zero status
// as a complete one ends it with zero, and a termination signal ends it also while a dialog waits for an
// answer.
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
#include "ui/boxes/QtMessageBoxPresenter.h"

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

} // namespace
