// Commands by id: the view's handler before the frame's, update handlers deciding the state, menus and
// accelerators ignoring disabled commands, and control notifications arriving as commands.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <vector>

#include "Screenshot.h"
#include "ui/commands/CommandActions.h"
#include "ui/commands/CommandRouter.h"
#include "ui/dialogs/FormView.h"

namespace {

// The route is tried in order, the view before the frame. Each test records handler calls in
// calls.
class CommandRouterTest : public ::testing::Test {
protected:
    CommandRouterTest() { router.SetRoute({&view, &frame, nullptr}); }

    CCommandTarget view;
    CCommandTarget frame;
    CCommandRouter router;
    std::vector<std::string> calls;
};

// Dispatch returns true only when some target handled the id. ID_CLEAR has no handler and gives
// false. The frame's copy handler never runs because the view's handler comes first.
TEST_F(CommandRouterTest, TheViewsHandlerWinsOverTheFrames) {
    frame.OnCommand(ID_EDIT_COPY, [this] { calls.push_back("frame copy"); });
    view.OnCommand(ID_EDIT_COPY, [this] { calls.push_back("view copy"); });
    frame.OnCommand(ID_START_ENCODING, [this] { calls.push_back("frame start"); });

    EXPECT_TRUE(router.Dispatch(MakeCommandParam(ID_EDIT_COPY, BN_CLICKED)));
    EXPECT_TRUE(router.Dispatch(MakeCommandParam(ID_START_ENCODING, BN_CLICKED)));
    EXPECT_FALSE(router.Dispatch(MakeCommandParam(ID_CLEAR, BN_CLICKED)));
    EXPECT_EQ(calls, (std::vector<std::string>{"view copy", "frame start"}));
}

// Invoke asks the update handler first and does nothing while the command is disabled. Dispatch,
// below, does not ask.
TEST_F(CommandRouterTest, UpdateHandlersDecideTheStateAndDisabledCommandsAreNotInvoked) {
    bool encoding = false;
    frame.OnCommand(ID_STOP_ENCODING, [this] { calls.push_back("stop"); });
    frame.OnUpdate(ID_STOP_ENCODING, [&encoding](CCmdUI& ui) { ui.Enable(encoding); });
    frame.OnUpdate(ID_FILE_OPEN, [](CCmdUI& ui) { ui.Enable(false); });
    frame.OnUpdate(ID_SHOW_AUDIO_SIGNAL, [](CCmdUI& ui) { ui.SetCheck(1); });
    frame.OnCommand(ID_SHOW_AUDIO_SIGNAL, [] {});
    view.OnCommand(ID_CLEAR, [] {});

    EXPECT_FALSE(router.QueryState(ID_STOP_ENCODING).IsEnabled());
    EXPECT_FALSE(router.Invoke(ID_STOP_ENCODING));
    EXPECT_TRUE(calls.empty());
    encoding = true;
    EXPECT_TRUE(router.Invoke(ID_STOP_ENCODING));
    EXPECT_EQ(calls.size(), 1u);
    // A message sent to the window is handled whatever the state.
    encoding = false;
    EXPECT_TRUE(router.Dispatch(MakeCommandParam(ID_STOP_ENCODING, BN_CLICKED)));
    EXPECT_EQ(calls.size(), 2u);

    EXPECT_FALSE(router.QueryState(ID_FILE_OPEN).IsEnabled());
    EXPECT_EQ(router.QueryState(ID_SHOW_AUDIO_SIGNAL).GetCheck(), 1);
    EXPECT_TRUE(router.QueryState(ID_CLEAR).IsEnabled()) << "handled without an update handler: enabled";
    EXPECT_FALSE(router.QueryState(ID_NETWORK_OPTIONS).IsEnabled()) << "no handler anywhere: disabled";
}

// UpdateActions copies each command's state from the router into its action, and trigger goes
// through Invoke. The disabled stop action therefore does nothing. ID_FILE_OPEN has no handler
// here and so comes out disabled. The QObject owner deletes the actions at the end.
TEST_F(CommandRouterTest, ActionsFollowTheirCommandsStateAndInvokeThroughTheRouter) {
    bool encoding = false;
    frame.OnCommand(ID_STOP_ENCODING, [this] { calls.push_back("stop"); });
    frame.OnUpdate(ID_STOP_ENCODING, [&encoding](CCmdUI& ui) { ui.Enable(encoding); });
    frame.OnCommand(ID_SHOW_AUDIO_SIGNAL, [this] { calls.push_back("signal"); });
    frame.OnUpdate(ID_SHOW_AUDIO_SIGNAL, [](CCmdUI& ui) { ui.SetCheck(1); });
    QObject owner;
    CCommandActions actions(router);
    QAction* stop = actions.Add(ID_STOP_ENCODING, new QAction(QStringLiteral("Sto&p Encoding"), &owner));
    QAction* signal = actions.Add(ID_SHOW_AUDIO_SIGNAL, new QAction(QStringLiteral("&Show Audio Signal"), &owner));
    QAction* open = actions.Add(ID_FILE_OPEN, new QAction(QStringLiteral("&Open"), &owner));

    actions.UpdateActions();
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(signal->isChecked());
    EXPECT_FALSE(open->isEnabled());
    stop->trigger();
    signal->trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"signal"}));

    encoding = true;
    actions.UpdateActions();
    EXPECT_TRUE(stop->isEnabled());
    stop->trigger();
    EXPECT_EQ(calls.back(), "stop");
    // Find returns the action added for an id and null for an id never added.
    EXPECT_EQ(actions.Find(ID_STOP_ENCODING), stop);
    EXPECT_EQ(actions.Find(ID_CLEAR), nullptr);
}

using K = ControlKind;
// The form's two controls: button 1014 and edit 1010.
constexpr ControlTemplate kControls[] = {
    {1014, K::PushButton, "Browse...", WS_TABSTOP, {5, 5, 46, 14}},
    {1010, K::Edit, nullptr, WS_TABSTOP, {5, 22, 100, 12}},
};
constexpr DialogTemplate kForm{101, nullptr, "Sans", 8, 110, 40, kControls};

// The command sink hands each control notification, packed as a command parameter, to the router.
// The click arrives as 1014 and the text change as EN_CHANGE of 1010. The form's handlers come
// first, so neither of the frame's runs.
TEST_F(CommandRouterTest, AFormsControlNotificationsArriveAsCommandsOfTheirIdAndCodeViewFirst) {
    QWidget frameWindow; // before the form: a parent outlives its children
    CFormView form(kForm);
    router.SetRoute({&form, &frame});
    form.SetCommandSink([this](plat::WPARAM wParam) { return router.Dispatch(wParam); });
    form.Create(&frameWindow);
    form.OnCommand(1014, [this] { calls.push_back("browse"); });
    form.OnNotify(EN_CHANGE, 1010, [this] { calls.push_back("path changed"); });
    frame.OnNotify(EN_CHANGE, 1010, [this] { calls.push_back("frame saw the change"); });
    frame.OnCommand(1014, [this] { calls.push_back("frame browse"); });
    frameWindow.show();

    // The frame window is shown first so the click reaches a visible button.
    QTest::mouseClick(form.Controls().Get<QPushButton>(1014), Qt::LeftButton);
    form.Controls().Get<QLineEdit>(1010)->setText(QStringLiteral("/tmp/a.wav"));
    SaveScreenshot(frameWindow);
    EXPECT_EQ(calls, (std::vector<std::string>{"browse", "path changed"}));
}

} // namespace
