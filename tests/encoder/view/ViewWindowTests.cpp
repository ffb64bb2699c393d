// The encoding view in its main window: the window fitted around the form at the first layout only, and
// a close that comes while a source's signal is being drawn.
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <functional>

#include "MenuActions.h"
#include "RunFiles.h"
#include "Screenshot.h"
#include "ViewFixture.h"
#include "settings/Preferences.h"

namespace {

constexpr std::uint32_t kRate = 8000;

// Whether the control lies wholly inside the view, where the window shows it.
bool InsideTheView(CTesselView& view, int id) {
    const QWidget* control = view.GetDlgItem(id);
    if (control == nullptr) return false;
    const QRect at(control->mapTo(&view, QPoint(0, 0)), control->size());
    return view.rect().contains(at);
}

TEST_F(ViewTest, TheFirstLayoutFitsTheWindowAroundTheFormAndNoLaterOneDoes) {
    CTesselView& view = Start();
    const QRect screen = Frame().screen()->availableGeometry();
    EXPECT_EQ(Frame().pos(), screen.topLeft());
    EXPECT_LE(Frame().width(), screen.width());
    EXPECT_LE(Frame().height(), screen.height());
    // The right-most and the lowest groups, and the last control of each, with the form's margin to the
    // right and below them and no more.
    for (int id : {1036, 1042, 1006, 1015, 1020}) EXPECT_TRUE(InsideTheView(view, id)) << id;
    const int margin = view.GetDlgItem(1037)->geometry().left();
    EXPECT_EQ(view.width(), view.GetDlgItem(1036)->geometry().right() + 1 + margin);
    EXPECT_EQ(view.height(), view.GetDlgItem(1042)->geometry().bottom() + 1 + margin);
    SaveScreenshot(Frame(), "fitted");

    // A size the user gave stays through the layouts that follow.
    const QSize chosen = Frame().size() + QSize(40, 30);
    Frame().resize(chosen);
    QAction* showSignal = MenuAction(Frame(), QStringLiteral("&Show Audio Signal"));
    ASSERT_NE(showSignal, nullptr);
    for (int i = 0; i < 2; ++i) {
        showSignal->trigger();
        QApplication::processEvents();
        EXPECT_EQ(Frame().size(), chosen) << i;
    }
    m_app.reset();

    // A stored size is the window's from the start.
    auto* settings = new MemorySettings;
    settings->values = {{Pref::X, "20"}, {Pref::Y, "10"}, {Pref::Width, "760"}, {Pref::Height, "560"}};
    Start(settings);
    EXPECT_EQ(Frame().size(), QSize(760, 560));
    EXPECT_EQ(Frame().pos(), QPoint(20, 10));
}

TEST_F(ViewTest, ClosingWhileTheSourceIsDrawnStopsTheDrawingAndClosesAfterIt) {
    const std::string source = m_dir.Write("long.wav", Wave16(BuzzSignal(600 * kRate, kRate), kRate));
    const struct {
        const char* how;
        std::function<void(CMainFrame&)> close;
    } cases[] = {
        {"the window's close button", [](CMainFrame& frame) { frame.close(); }},
        {"File, Exit", [](CMainFrame& frame) { MenuAction(frame, QStringLiteral("E&xit"))->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CTesselView& view = Start();
        // The drawing dispatches messages at most every 750 ms, its first time at once after as long a rest.
        DispatchUntil([] { return false; }, 800);
        bool closed = false;
        bool shownAfterTheClose = false;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (closed || !view.IsDrawingSignal()) return;
            closed = true;
            c.close(Frame());
            shownAfterTheClose = Frame().isVisible();
            SaveScreenshot(Frame(), "closing");
        });
        // At every pass of the event loop: the drawing lets the loop run only now and then, and a timer of some
        // milliseconds may not be due at the one pass that comes while it draws (a loaded machine).
        closer.start(0);
        EnterPath(1010, source);
        ASSERT_TRUE(closed) << "no message came while the signal was drawn";
        EXPECT_TRUE(shownAfterTheClose);
        ASSERT_TRUE(DispatchUntil([&] { return !Frame().isVisible(); }));
        EXPECT_FALSE(view.IsDrawingSignal());
        EXPECT_EQ(Frame().StatusPaneText(1), QStringLiteral("Drawing audio signal was terminated"));
        EXPECT_FALSE(Frame().IsCancelRequested());
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
        // An interactive close: the window's preferences are stored.
        EXPECT_EQ(m_settings->values.count(Pref::Width), 1u);
        m_app.reset();
    }
}

} // namespace
