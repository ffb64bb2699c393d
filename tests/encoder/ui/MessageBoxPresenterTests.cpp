// The Qt presenter builds the box a call asks for, answers with the button chosen, and offscreen takes the
// default answer at once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

#include "Screenshot.h"
#include "ui/boxes/QtMessageBoxPresenter.h"
#include "ui/dialogs/Unattended.h"

namespace {

// One style to check: its flags, the buttons it must produce, which of them is the default, and
// the icon.
struct BoxCase {
    plat::UINT style;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::Icon icon;
};

TEST(QtMessageBoxPresenter, BuildsTheCaptionTextButtonsIconAndDefaultButtonOfTheStyle) {
    using B = QMessageBox;
    // The button sets follow the MB_ button flags. Without a DEFBUTTON flag the first button is
    // the default, and DEFBUTTON2 or DEFBUTTON3 pick the second or third. EXCLAMATION maps to
    // Warning, QUESTION to Question, HAND to Critical and ASTERISK to Information. With no icon
    // flag the box has no icon.
    for (const BoxCase& c : {
             BoxCase{plat::MB_OK | plat::MB_ICONEXCLAMATION, {B::Ok}, B::Ok, B::Warning},
             BoxCase{plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2,
                     {B::Ok, B::Cancel},
                     B::Cancel,
                     B::Question},
             BoxCase{plat::MB_YESNOCANCEL | plat::MB_ICONHAND, {B::Yes, B::No, B::Cancel}, B::Yes, B::Critical},
             BoxCase{plat::MB_YESNO | plat::MB_DEFBUTTON2, {B::Yes, B::No}, B::No, B::NoIcon},
             BoxCase{plat::MB_RETRYCANCEL | plat::MB_ICONASTERISK, {B::Retry, B::Cancel}, B::Retry, B::Information},
             BoxCase{plat::MB_ABORTRETRYIGNORE | plat::MB_DEFBUTTON3,
                     {B::Abort, B::Retry, B::Ignore},
                     B::Ignore,
                     B::NoIcon},
         }) {
        SCOPED_TRACE(c.style);
        const plat::MessageBoxRequest request{nullptr, "Encoding process is not finished.", "Quendel Encoder Error",
                                              c.style};
        // Builds the box without showing it, so the test can inspect it; no answer is taken.
        const auto box = BuildMessageBox(request, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Quendel Encoder Error"));
        EXPECT_EQ(box->text(), QStringLiteral("Encoding process is not finished."));
        EXPECT_EQ(box->icon(), c.icon);
        // The box must have exactly these buttons, with none added.
        EXPECT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size()));
        for (QMessageBox::StandardButton b : c.buttons) EXPECT_NE(box->button(b), nullptr);
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(c.defaultButton));
        // Only the OK/Cancel question case is shown and photographed.
        if (c.style == (plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2)) {
            box->show();
            SaveScreenshot(*box);
        }
    }
}

TEST(QtMessageBoxPresenter, AnInteractiveBoxAnswersWithTheButtonClickedAndOffscreenWithItsDefault) {
    const plat::MessageBoxPresenter interactive = MakeQtMessageBoxPresenter({{}, true, {}});
    // Scheduled before the call because the interactive call blocks until the box closes. The
    // zero-delay timer runs inside the box's modal loop and clicks No.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(interactive({nullptr, "Replace?", "Quendel Encoder", plat::MB_YESNOCANCEL}), plat::IDNO);

    // Closing the box without pressing a button answers IDCANCEL.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(interactive({nullptr, "Closed", "Quendel Encoder", plat::MB_YESNOCANCEL}), plat::IDCANCEL);

    // The default-made presenter shows nothing: it writes one line to standard error and returns
    // the style's default answer. With DEFBUTTON2, Retry/Cancel gives IDCANCEL.
    const plat::MessageBoxPresenter offscreen = MakeQtMessageBoxPresenter();
    testing::internal::CaptureStderr();
    EXPECT_EQ(offscreen({nullptr, "Stop?\nNow", "Quendel Encoder Error", plat::MB_RETRYCANCEL | plat::MB_DEFBUTTON2}),
              plat::IDCANCEL);
    // The line is the caption, a colon and the text, with the text's line break turned into a
    // space.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Quendel Encoder Error: Stop? Now\n");

    // The program names itself first, so that its lines stand out among others on standard error.
    const plat::MessageBoxPresenter named = MakeQtMessageBoxPresenter({{}, std::nullopt, "encoder: "});
    testing::internal::CaptureStderr();
    // With no DEFBUTTON flag the first button, Yes, is the answer, and the prefix comes before the
    // caption.
    EXPECT_EQ(named({nullptr, "Done", "Quendel Encoder", plat::MB_YESNO}), plat::IDYES);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "encoder: Quendel Encoder: Done\n");
}

// Once nobody answers (the program was told to end), even an interactive presenter writes the line and
// takes the default answer.
TEST(QtMessageBoxPresenter, UnattendedBoxesAreLinesWithTheirDefaultAnswer) {
    const plat::MessageBoxPresenter interactive = MakeQtMessageBoxPresenter({{}, true, "encoder: "});
    // Turned off again right after the call and before any check, so the unattended state does not
    // reach the tests that follow.
    SetUnattended(true);
    testing::internal::CaptureStderr();
    // OK/Cancel with DEFBUTTON2 makes Cancel the default, so IDCANCEL comes back without a box
    // being shown.
    const int answer = interactive({nullptr, "Kept", "Quendel Encoder Error", plat::MB_OKCANCEL | plat::MB_DEFBUTTON2});
    const std::string err = testing::internal::GetCapturedStderr();
    SetUnattended(false);
    EXPECT_EQ(answer, plat::IDCANCEL);
    EXPECT_EQ(err, "encoder: Quendel Encoder Error: Kept\n");
}

// A box belongs to the main window, whichever window is active and whatever the call gave as its owner.
TEST(QtMessageBoxPresenter, ABoxBelongsToTheMainWindow) {
    QMainWindow main;
    main.show();
    QWidget other;
    other.show();
    // The other window is made active, so the parent cannot come from whichever window is active.
    other.activateWindow();
    const plat::MessageBoxPresenter interactive = MakeQtMessageBoxPresenter({{}, true, {}});
    QWidget* parent = nullptr;
    // The parent is read while the box is modal; then OK is clicked so the call returns.
    QTimer::singleShot(0, [&parent] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parent = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    // The owner given is null, yet the box must belong to the main window.
    interactive({nullptr, "The help page could not be shown.", "Quendel Encoder", plat::MB_OK});
    EXPECT_EQ(parent, &main);
}

} // namespace
