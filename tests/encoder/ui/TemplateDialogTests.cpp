// A modal dialog from its template: OK takes and checks the values and stays open on a bad one; Cancel
// and Escape leave the members alone. The dialog is driven from a timer inside its own modal loop.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Screenshot.h"
#include "plat/message_box.h"
#include "ui/dialogs/TemplateDialog.h"
#include "ui/dialogs/Unattended.h"

namespace {

using K = ControlKind;
constexpr ControlTemplate kControls[] = {
    {-1, K::Static, "Buffer size (KB):", SS_LEFT, {7, 9, 60, 8}},
    {1029, K::Edit, nullptr, WS_TABSTOP, {70, 7, 40, 12}},
    {1, K::DefPushButton, "OK", WS_TABSTOP, {7, 28, 50, 14}},
    {2, K::PushButton, "Cancel", WS_TABSTOP, {62, 28, 50, 14}},
};
constexpr DialogTemplate kDialog{142, "Network Preferences", "Sans", 8, 120, 48, kControls};

class BufferDialog : public CTemplateDialog {
public:
    BufferDialog() : CTemplateDialog(kDialog) {}
    plat::UINT size = 64;

protected:
    void DoDataExchange(CDataExchange& dx) override { DDX_Text(dx, 1029, size); }
};

class TemplateDialogTest : public ::testing::Test {
protected:
    TemplateDialogTest() { plat::RecordedMessageBoxes().Clear(); }
    ~TemplateDialogTest() override { plat::RecordedMessageBoxes().Clear(); }
    QLineEdit* Edit() { return dialog.Controls().Get<QLineEdit>(1029); }
    QPushButton* Button(int id) { return dialog.Controls().Get<QPushButton>(id); }

    BufferDialog dialog;
};

TEST_F(TemplateDialogTest, OkWithABadValueStaysOpenAndOkWithAGoodOneCloses) {
    bool openAfterBadOk = false;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Edit()->text(), QStringLiteral("64")); // initialised from the member
        Edit()->setText(QStringLiteral("lots"));
        QTest::mouseClick(Button(1), Qt::LeftButton);
        openAfterBadOk = dialog.isVisible();
        SaveScreenshot(dialog);
        Edit()->setText(QStringLiteral("128"));
        QTest::keyClick(Edit(), Qt::Key_Return); // the default button
    });
    EXPECT_EQ(dialog.DoModal(), static_cast<int>(ID_OK));
    EXPECT_TRUE(openAfterBadOk);
    ASSERT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);
    EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].text, "Please enter a positive integer.");
    EXPECT_EQ(dialog.size, 128u);
}

TEST_F(TemplateDialogTest, CancelAndEscapeLeaveTheMembersAlone) {
    QTimer::singleShot(0, [&] {
        Edit()->setText(QStringLiteral("256"));
        QTest::mouseClick(Button(2), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), static_cast<int>(ID_CANCEL));
    EXPECT_EQ(dialog.size, 64u);

    QTimer::singleShot(0, [&] {
        Edit()->setText(QStringLiteral("512"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), static_cast<int>(ID_CANCEL));
    EXPECT_EQ(dialog.size, 64u);
    EXPECT_TRUE(plat::RecordedMessageBoxes().shown.empty());
}

// With nobody to answer, the dialog is cancelled at once with one line on standard error.
TEST_F(TemplateDialogTest, UnattendedTheDialogCancelsWithOneLine) {
    // Were the dialog run, this would answer it.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] { QTest::mouseClick(Button(1), Qt::LeftButton); });
    answer.start(0);
    SetUnattendedLinePrefix("encoder: ");
    SetUnattended(true);
    testing::internal::CaptureStderr();
    const int result = dialog.DoModal();
    const std::string err = testing::internal::GetCapturedStderr();
    SetUnattended(false);
    SetUnattendedLinePrefix({});
    EXPECT_EQ(result, static_cast<int>(ID_CANCEL));
    EXPECT_EQ(err, "encoder: Network Preferences: cancelled, since nobody can answer it without a display\n");
    EXPECT_EQ(dialog.size, 64u);
}

} // namespace
