// Dropped files and closing the window in the run states.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "AppFixture.h"
#include "eventview/EventView.h"

namespace {

// One drop and its expected outcome: the names are dropped in order, and taken is the name the
// view should hold afterwards, where an empty taken means the view should hold no source at all.
struct DropCase {
    const char* name;
    std::vector<std::string> dropped; // names in the temporary directory; "missing" files are not written
    std::string taken;
};

// Each case starts a fresh application, so the view begins with no source, and calls OnDropFiles
// with full paths. For example, in {"missing.wav", "c.wav"} the first name is never written, so
// the view cannot open it and takes c.wav instead.
TEST_F(AppTest, ADropTakesTheFirstFileTheViewOpensSkippingScreenSavers) {
    TempDir files;
    for (const char* name : {"a.scr", "b.wav", "c.wav", "Saver.SCR"}) files.WriteText(name, "RIFF");
    // Long names and their case stay whole.
    const std::string longName = std::string(200, 'D') + "/" + std::string(100, 'N') + "Mixed.Wav";
    // The long name holds a "/", so WriteText places it under a 200-character directory; the case
    // expects that full path back unchanged.
    files.WriteText(longName, "RIFF");
    const DropCase cases[] = {
        {"screen saver skipped", {"a.scr", "b.wav"}, "b.wav"},
        {"only the first valid", {"b.wav", "c.wav"}, "b.wav"},
        {"unopenable tried next", {"missing.wav", "c.wav"}, "c.wav"},
        {"any case of .scr", {"Saver.SCR"}, ""},
        {"long name kept", {longName}, longName},
    };
    for (const DropCase& c : cases) {
        CMainFrame& frame = Start();
        QStringList paths;
        for (const std::string& name : c.dropped) paths << QString::fromStdString(files.File(name));
        frame.OnDropFiles(paths);
        EXPECT_EQ(View().SourceFile(), c.taken.empty() ? "" : files.File(c.taken)) << c.name;
        // Dropping the application lets the next Start build a new frame and view, so no case sees
        // the source left by another.
        m_app.reset();
    }
}

// The drop arrives here as Qt drag-enter and drop events carrying a file URL rather than as a
// direct call. The enter event must be accepted, and the path, with its space and upper-case
// extension, must reach the view as written.
TEST_F(AppTest, FilesDroppedFromTheDesktopReachTheView) {
    TempDir files;
    const std::string path = files.WriteText("Take 1.WAV", "RIFF");
    CMainFrame& frame = Start();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    EXPECT_EQ(View().SourceFile(), path);
}

// A drop is tried in each busy state in turn: start posted, stop requested, drawing, and the event
// view. It must be taken only after the window switches back to the encoding view.
TEST_F(AppTest, ADropIsRefusedWhileBusyAndInTheEventView) {
    TempDir files;
    const QStringList drop{QString::fromStdString(files.WriteText("b.wav", "RIFF"))};
    CMainFrame& frame = Start();
    frame.Invoke(ID_START_ENCODING);
    frame.OnDropFiles(drop);
    EXPECT_EQ(View().SourceFile(), "");
    QApplication::processEvents(); // the run begins in the view
    frame.Invoke(ID_STOP_ENCODING);
    frame.OnDropFiles(drop); // the stopped run still ends
    EXPECT_EQ(View().SourceFile(), "");
    // The stop request is cleared by hand so that the drawing check runs without it.
    frame.SetStopRequested(plat::FALSE);
    View().SetDrawingSignal(plat::TRUE);
    frame.OnDropFiles(drop);
    EXPECT_EQ(View().SourceFile(), "");
    View().SetDrawingSignal(plat::FALSE);
    frame.SendCommand(ID_VIEW_EVENTS);
    frame.OnDropFiles(drop);
    ASSERT_EQ(frame.ActiveView()->Kind(), FrameViewKind::Events);
    EXPECT_EQ(static_cast<CEventView&>(*frame.ActiveView()).FileName(), "");
    frame.SendCommand(ID_VIEW_ENCODING);
    frame.OnDropFiles(drop);
    EXPECT_EQ(View().SourceFile(), drop[0].toStdString());
}

// The posted start is never processed here, yet close is already refused, showing one message box
// owned by the frame's handle.
TEST_F(AppTest, ClosingWhileEncodingShowsTheMessageAndKeepsTheWindow) {
    CMainFrame& frame = Start();
    frame.Invoke(ID_START_ENCODING);
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Please stop encoding before closing the encoder."});
    EXPECT_NE(frame.GetSafeHwnd(), nullptr);
    EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].owner, frame.GetSafeHwnd());
}

// During a stop's drain, close shows no box; it marks the view to close once stopped. The first
// event pass ends the run and the second closes the window.
TEST_F(AppTest, ClosingWhileAStoppedRunDrainsWaitsForItsEnd) {
    CMainFrame& frame = Start();
    frame.Invoke(ID_START_ENCODING);
    QApplication::processEvents(); // the run begins in the view
    frame.Invoke(ID_STOP_ENCODING);
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    // The stop request stays: the drain goes on and the run ends as after the stop.
    EXPECT_TRUE(frame.IsStopRequested());
    EXPECT_TRUE(View().IsCloseWhenStopped());
    EXPECT_TRUE(BoxTexts().empty());
    QApplication::processEvents(); // the run ends
    QApplication::processEvents(); // and the window closes
    EXPECT_FALSE(frame.isVisible());
}

// Close during a drawing only sets the cancel request; the window goes after EndDrawing and one
// event pass.
TEST_F(AppTest, ClosingWhileDrawingStopsTheDrawingAndClosesAfterIt) {
    CMainFrame& frame = Start();
    View().SetDrawingSignal(plat::TRUE);
    EXPECT_FALSE(frame.close());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_TRUE(frame.IsCancelRequested());
    View().EndDrawing();
    QApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(AppTest, ExitClosesAnIdleWindow) {
    CMainFrame& frame = Start();
    frame.Invoke(ID_APP_EXIT);
    EXPECT_FALSE(frame.isVisible());
}

} // namespace
