// The commands' enable and check states in the run states, the start and stop routing, the switches, the
// view switch and the bars, which no menu but View hides.
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "AppFixture.h"
#include "MenuItems.h"
#include "Screenshot.h"
#include "codecs/CodecDll.h"
#include "dialogs/NetworkPrefsWnd.h"
#include "plat/message_queue.h"
#include "plat/window.h"
#include "settings/Preferences.h"

namespace {

enum class RunState { Idle, Encoding, StopRequested, Drawing };

void Enter(CMainFrame& frame, CStandInView& view, RunState state) {
    switch (state) {
    case RunState::Idle:
        break;
    case RunState::Encoding:
        frame.Invoke(ID_START_ENCODING);
        QApplication::processEvents(); // the posted start reaches the view
        break;
    case RunState::StopRequested:
        frame.Invoke(ID_START_ENCODING);
        QApplication::processEvents();
        frame.Invoke(ID_STOP_ENCODING);
        break;
    case RunState::Drawing:
        view.SetDrawingSignal(plat::TRUE);
        break;
    }
}

struct StateCase {
    CommandId id;
    bool idle, encoding, stopRequested, drawing; // enabled in each state
    int check;                                   // -1: no check mark set
};

// clang-format off
constexpr StateCase kStates[] = {
    {ID_START_ENCODING, true, false, false, false, -1},
    {ID_STOP_ENCODING, false, true, false, true, -1},
    {ID_SHOW_AUDIO_SIGNAL, true, false, false, false, 1},
    {ID_CLEAR, true, false, false, false, -1},
    {ID_NETWORK_OPTIONS, true, false, false, false, -1},
    {ID_FILE_OPEN, false, false, false, false, -1},
    {ID_FILE_SAVE, false, false, false, false, -1},
    {ID_FILE_SAVE_AS, false, false, false, false, -1},
    {ID_ERROR_CORRECTION, true, false, true, true, 1},
    {ID_VIEW_ENCODING, true, false, false, false, 1},
    {ID_VIEW_EVENTS, true, false, false, false, 0},
    {ID_VIEW_TOOLBAR, true, true, true, true, 1},
    {ID_VIEW_STATUS_BAR, true, true, true, true, 1},
    {ID_APP_ABOUT, true, true, true, true, -1},
    {ID_HELP_INDEX, true, true, true, true, -1},
};
// clang-format on

TEST_F(AppTest, EveryCommandHasItsStateInEveryRunState) {
    for (RunState state : {RunState::Idle, RunState::Encoding, RunState::StopRequested, RunState::Drawing}) {
        CMainFrame& frame = Start();
        Enter(frame, View(), state);
        for (const StateCase& c : kStates) {
            const bool enabled[] = {c.idle, c.encoding, c.stopRequested, c.drawing};
            const CCmdUI ui = frame.QueryState(c.id);
            EXPECT_EQ(ui.IsEnabled(), enabled[static_cast<int>(state)])
                << "command " << c.id << " in state " << static_cast<int>(state);
            EXPECT_EQ(ui.GetCheck().value_or(-1), c.check) << "command " << c.id;
        }
        // The menu items and toolbar buttons follow.
        frame.UpdateToolBar();
        EXPECT_EQ(frame.Actions().Find(ID_START_ENCODING)->isEnabled(), state == RunState::Idle);
        const QList<QAction*> buttons = frame.ToolBar()->actions();
        ASSERT_EQ(buttons.size(), 4);
        EXPECT_EQ(buttons[0]->isEnabled(), state == RunState::Idle);
        EXPECT_EQ(buttons[1]->isEnabled(), state == RunState::Encoding || state == RunState::Drawing);
        EXPECT_TRUE(buttons[2]->isSeparator());
        EXPECT_TRUE(buttons[3]->isEnabled());
        View().SetDrawingSignal(plat::FALSE);
        frame.SetStopRequested(plat::FALSE);
        frame.SendCommand(ID_STOP_ENCODING);
        frame.SetStopRequested(plat::FALSE);
        m_app.reset();
    }
}

TEST_F(AppTest, ErrorCorrectionIsOffAndDisabledForTheFlavorWithoutIt) {
    CMainFrame& frame = Start();
    View().SetChosenCodec(frame.FindCodec(1));
    const CCmdUI ui = frame.QueryState(ID_ERROR_CORRECTION);
    EXPECT_FALSE(ui.IsEnabled());
    EXPECT_EQ(ui.GetCheck(), 0);
    frame.SendCommand(ID_ERROR_CORRECTION);
    View().SetChosenCodec(nullptr);
    EXPECT_EQ(frame.QueryState(ID_ERROR_CORRECTION).GetCheck(), 0);
    EXPECT_FALSE(frame.IsErrorCorrectionOn());
}

TEST_F(AppTest, StartPostsTheRunToTheViewAndStopEndsItWithAStopRequest) {
    CMainFrame& frame = Start();
    EXPECT_TRUE(frame.Invoke(ID_START_ENCODING));
    EXPECT_TRUE(frame.IsEncoding());
    EXPECT_EQ(View().RunsStarted(), 0); // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(View().RunsStarted(), 1);

    frame.Invoke(ID_STOP_ENCODING);
    EXPECT_FALSE(frame.IsEncoding());
    EXPECT_TRUE(frame.IsStopRequested());
    // A start while the stopped run still ends does nothing.
    frame.SendCommand(ID_START_ENCODING);
    EXPECT_FALSE(frame.IsEncoding());
    // The view ends the stopped run and withdraws the request; a new run may start.
    QApplication::processEvents();
    EXPECT_FALSE(frame.IsStopRequested());
    EXPECT_EQ(View().RunsStarted(), 1);
    EXPECT_TRUE(frame.QueryState(ID_START_ENCODING).IsEnabled());
}

TEST_F(AppTest, StopDuringADrawingCancelsIt) {
    CMainFrame& frame = Start();
    View().SetDrawingSignal(plat::TRUE);
    // The idle update enables the stop button without any command.
    QAction* stopButton = frame.ToolBar()->actions()[1];
    EXPECT_FALSE(stopButton->isEnabled());
    QTest::qWait(250);
    EXPECT_TRUE(stopButton->isEnabled());
    frame.Invoke(ID_STOP_ENCODING);
    EXPECT_TRUE(frame.IsCancelRequested());
    EXPECT_FALSE(frame.IsStopRequested());
    frame.ResetCancelRequest();
    EXPECT_FALSE(frame.IsCancelRequested());
}

TEST_F(AppTest, ShowAudioSignalFlipsTheDisplayAndResetsThePanels) {
    CMainFrame& frame = Start();
    frame.Invoke(ID_SHOW_AUDIO_SIGNAL);
    EXPECT_TRUE(frame.IsDisplayOff());
    EXPECT_EQ(frame.QueryState(ID_SHOW_AUDIO_SIGNAL).GetCheck(), 0);
    EXPECT_EQ(View().PanelResets(), 1);
}

TEST_F(AppTest, ViewSwitchReplacesTheViewOnlyWhenIdleAndDifferent) {
    CMainFrame& frame = Start();
    CFrameView* first = frame.ActiveView();
    frame.SendCommand(ID_VIEW_ENCODING); // the one shown: nothing
    EXPECT_EQ(frame.ActiveView(), first);

    frame.Invoke(ID_START_ENCODING);
    frame.SendCommand(ID_VIEW_EVENTS); // the handler refuses too, not only the disabled command
    EXPECT_EQ(frame.ActiveView(), first);
    QApplication::processEvents(); // the run begins in the view
    frame.Invoke(ID_STOP_ENCODING);
    frame.SendCommand(ID_VIEW_EVENTS);
    EXPECT_EQ(frame.ActiveView(), first);
    frame.SetStopRequested(plat::FALSE);

    View().SetDrawingSignal(plat::TRUE);
    frame.SendCommand(ID_VIEW_EVENTS);
    EXPECT_EQ(frame.ActiveView(), first);
    View().SetDrawingSignal(plat::FALSE);

    // No menu sends it: the command comes to the main window's handle from outside.
    plat::SendMessage(frame.GetSafeHwnd(), plat::WM_COMMAND, MakeCommandParam(ID_VIEW_EVENTS, BN_CLICKED), 0);
    ASSERT_NE(frame.ActiveView(), nullptr);
    EXPECT_EQ(frame.ActiveView()->Kind(), FrameViewKind::Events);
    EXPECT_EQ(frame.ViewCommand(), ID_VIEW_EVENTS);
    EXPECT_EQ(frame.centralWidget(), &frame.ActiveView()->Widget());
    EXPECT_EQ(frame.QueryState(ID_VIEW_EVENTS).GetCheck(), 1);
    // The event view starts no run.
    frame.Invoke(ID_START_ENCODING);
    EXPECT_FALSE(frame.IsEncoding());
}

TEST_F(AppTest, AcceleratorsInvokeTheirCommandsOnlyWhileEnabled) {
    CMainFrame& frame = Start();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier); // stop: disabled while idle
    EXPECT_FALSE(frame.IsStopRequested());
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(frame.IsEncoding());
    QApplication::processEvents(); // the run begins in the view
    QTest::keyClick(&frame, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(frame.IsEncoding());
    EXPECT_TRUE(frame.IsStopRequested());
}

TEST_F(AppTest, ClearGoesToTheViewAndNetworkOptionsOpenTheDialogOnTheStore) {
    TempDir files;
    CMainFrame& frame = Start();
    frame.OnDropFiles({QString::fromStdString(files.WriteText("b.wav", "RIFF"))});
    ASSERT_FALSE(View().SourceFile().empty());
    EXPECT_TRUE(frame.Invoke(ID_CLEAR));
    EXPECT_EQ(View().SourceFile(), "");

    m_settings->values[Pref::NetOutBufferSize] = "128";
    std::string shown;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = dynamic_cast<CNetworkPrefsDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        shown = dialog->m_bufferSize;
        dialog->done(ID_CANCEL);
    });
    EXPECT_TRUE(frame.Invoke(ID_NETWORK_OPTIONS));
    EXPECT_EQ(shown, "128");
}

TEST_F(AppTest, TheBarsAreToggledAndTracked) {
    CMainFrame& frame = Start();
    frame.Invoke(ID_VIEW_TOOLBAR);
    EXPECT_FALSE(frame.ToolBar()->isVisible());
    EXPECT_EQ(frame.QueryState(ID_VIEW_TOOLBAR).GetCheck(), 0);
    frame.Invoke(ID_VIEW_STATUS_BAR);
    EXPECT_EQ(frame.QueryState(ID_VIEW_STATUS_BAR).GetCheck(), 0);
}

// The bar as the View menu says: shown exactly while its item is checked.
void ExpectToolBarAsChecked(CMainFrame& frame, bool shown) {
    EXPECT_EQ(frame.ToolBar()->isVisible(), shown);
    EXPECT_EQ(frame.QueryState(ID_VIEW_TOOLBAR).GetCheck(), shown ? 1 : 0);
    EXPECT_EQ(FindMenuItem(frame, QStringLiteral("&View"), QStringLiteral("&Toolbar"))->isChecked(), shown);
}

// A right click as the window system gives it: the press, the context menu event (on the press, as on X11),
// the release.
void RightClick(QWidget* widget, QPoint at) {
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
}

// The keyboard's menu key on a focused widget: a context menu event at its centre.
void MenuKey(QWidget* widget) {
    const QPoint at = widget->rect().center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
}

// A menu of the window's own would hide the bar behind the View menu's back: there is none to open, by a right
// click on the bar's buttons, its empty end, the status bar or the view, nor by the keyboard's menu key.
TEST_F(AppTest, NoContextMenuHidesTheToolbarBehindTheViewMenu) {
    CMainFrame& frame = Start();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QToolBar* bar = frame.ToolBar();
    QWidget* view = &frame.ActiveView()->Widget();
    const struct {
        const char* where;
        std::function<void()> open;
    } ways[] = {
        {"a button", [bar] { RightClick(bar, bar->actionGeometry(bar->actions()[0]).center()); }},
        {"the bar's end", [bar] { RightClick(bar, QPoint(bar->width() - 4, bar->height() / 2)); }},
        {"the status bar", [&frame] { RightClick(frame.statusBar(), frame.statusBar()->rect().center()); }},
        {"the view", [view] { RightClick(view, view->rect().center()); }},
        {"the menu key on the bar", [bar] { MenuKey(bar); }},
        {"the menu key on the window", [&frame] { MenuKey(&frame); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.where);
        way.open();
        QApplication::processEvents();
        QWidget* popup = QApplication::activePopupWidget();
        EXPECT_EQ(popup, nullptr);
        if (popup != nullptr) {
            SaveScreenshot(WithPopup(frame, *popup), "popup");
            popup->close();
        }
    }
    ExpectToolBarAsChecked(frame, true);
}

// View > Toolbar by its keys hides the bar and shows it again, the item's check mark and the stored preference
// following the bar.
TEST_F(AppTest, TheViewMenusKeysHideAndShowTheToolbar) {
    CMainFrame& frame = Start();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QMenu* menu = nullptr;
    for (QAction* title : frame.menuBar()->actions()) {
        if (title->text() == QStringLiteral("&View")) menu = title->menu();
    }
    ASSERT_NE(menu, nullptr);
    const auto openMenu = [&] {
        QTest::keyClick(&frame, Qt::Key_V, Qt::AltModifier);
        return QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000);
    };
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(menu, key);
        return QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000);
    };
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(press(Qt::Key_T));
    ExpectToolBarAsChecked(frame, false);
    // The window without its bar, the menu opened again with the item unchecked.
    ASSERT_TRUE(openMenu());
    SaveScreenshot(WithPopup(frame, *menu), "hidden");
    ASSERT_TRUE(press(Qt::Key_Escape));
    ExpectToolBarAsChecked(frame, false);

    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(press(Qt::Key_T));
    ExpectToolBarAsChecked(frame, true);
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(press(Qt::Key_T));
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(m_settings->values[Pref::ShowToolBar], "0");
}

} // namespace
