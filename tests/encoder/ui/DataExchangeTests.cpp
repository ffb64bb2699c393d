// Ordered data exchange in both directions; a failed check shows the class library's message through the
// message-box path, focuses the control, keeps the member's old value and ends the exchange.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "Screenshot.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "ui/dialogs/DataExchange.h"
#include "ui/dialogs/DialogBuilder.h"

namespace {

using K = ControlKind;

// Radio 1044 carries WS_GROUP and 1045 does not, so the two form one group. DDX_Radio on 1044
// gives each button its index in that group: 0 for 1044 and 1 for 1045. The list box has no
// entries until the fixture adds them.
constexpr ControlTemplate kControls[] = {
    {1004, K::Edit, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, {5, 5, 100, 12}},
    {1029, K::Edit, nullptr, WS_TABSTOP, {5, 20, 30, 12}},
    {1005, K::Edit, nullptr, WS_TABSTOP, {40, 20, 65, 12}},
    {1009, K::CheckBox, "Play", WS_TABSTOP, {5, 35, 50, 10}},
    {1044, K::RadioButton, "&8-bit", WS_GROUP | WS_TABSTOP, {5, 48, 40, 10}},
    {1045, K::RadioButton, "1&6-bit", 0, {50, 48, 40, 10}},
    {1049, K::ListBox, nullptr, LBS_NOTIFY | WS_VSCROLL, {5, 60, 50, 30}},
};
constexpr DialogTemplate kDialog{300, "Exchange", "Sans", 8, 110, 95, kControls};

// The values exchanged with the controls. Each bad case restores these defaults with m = Members{}
// before loading them. Here resolution 1 checks 1045, the second radio, and rate 2 selects the
// list's third row.
struct Members {
    std::string title = "A Title";
    plat::UINT port = 8080;
    // Author starts empty. After a failed save, an empty author shows that the exchange stopped
    // before it reached control 1005.
    std::string author;
    plat::BOOL play = plat::TRUE;
    int resolution = 1;
    int rate = 2;
};

class DataExchangeTest : public ::testing::Test {
protected:
    // Builds the widgets into the map and adds the three rows that DDX_LBIndex counts by position.
    // It then clears the recorded message boxes, so each test sees only the boxes its own
    // exchanges raise.
    DataExchangeTest() {
        CDialogBuilder(kDialog).Build(dialog, controls);
        auto* list = controls.Get<QListWidget>(1049);
        list->addItems({QStringLiteral("8000"), QStringLiteral("11025"), QStringLiteral("22050")});
        dialog.show();
        plat::RecordedMessageBoxes().Clear();
    }
    // Photographs the dialog as the test left it. It clears the recorded boxes again so none carry
    // into the next test.
    ~DataExchangeTest() override {
        SaveScreenshot(dialog);
        plat::RecordedMessageBoxes().Clear();
    }
    // The exchange function: order matters, a failure ends it.
    bool Exchange(bool save) {
        // With save false the members are loaded into the controls; with true the controls are
        // read back into the members.
        CDataExchange dx(controls, save);
        // The items run in this order, and a failure stops the rest. A bad port therefore leaves
        // the author unread, and the title's 255 is a limit in UTF-8 bytes.
        DDX_Text(dx, 1004, m.title, 255);
        DDX_Text(dx, 1029, m.port);
        DDX_Text(dx, 1005, m.author, 255);
        DDX_Check(dx, 1009, m.play);
        DDX_Radio(dx, 1044, m.resolution);
        DDX_LBIndex(dx, 1049, m.rate);
        return !dx.Failed();
    }
    QLineEdit* Edit(int id) { return controls.Get<QLineEdit>(id); }

    QWidget dialog;
    CControlMap controls;
    Members m;
};

TEST_F(DataExchangeTest, LoadsMembersIntoControlsAndSavesThemBack) {
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(Edit(1004)->text(), QStringLiteral("A Title"));
    EXPECT_EQ(Edit(1029)->text(), QStringLiteral("8080"));
    EXPECT_TRUE(controls.Get<QCheckBox>(1009)->isChecked());
    // resolution 1 is the second button of the 1044 group.
    EXPECT_TRUE(controls.Get<QRadioButton>(1045)->isChecked());
    EXPECT_EQ(controls.Get<QListWidget>(1049)->currentRow(), 2);

    Edit(1004)->setText(QStringLiteral("Another"));
    // Blanks around the number are accepted: " 443 " saves as 443.
    Edit(1029)->setText(QStringLiteral(" 443 "));
    controls.Get<QCheckBox>(1009)->setChecked(false);
    controls.Get<QRadioButton>(1044)->setChecked(true);
    controls.Get<QListWidget>(1049)->setCurrentRow(0);
    ASSERT_TRUE(Exchange(true));
    EXPECT_EQ(m.title, "Another");
    EXPECT_EQ(m.port, 443u);
    EXPECT_EQ(m.play, plat::FALSE);
    EXPECT_EQ(m.resolution, 0);
    EXPECT_EQ(m.rate, 0);
    EXPECT_TRUE(plat::RecordedMessageBoxes().shown.empty());

    // No button of the group set, no entry chosen.
    m.resolution = -1;
    // Loading -1 must clear the check on 1044 and the list's row left by the save above. Saving
    // with nothing checked or chosen then writes -1 back.
    m.rate = -1;
    ASSERT_TRUE(Exchange(false));
    ASSERT_TRUE(Exchange(true));
    EXPECT_EQ(m.resolution, -1);
    EXPECT_EQ(m.rate, -1);
}

// One rejected entry: the edit typed into, its text, the string id of the expected message, and
// that message after "255" is filled in.
struct BadCase {
    int id;
    const char* text;
    std::uint32_t message;
    const char* shown;
};

TEST_F(DataExchangeTest, ABadFieldShowsItsMessageKeepsTheOldValueAndEndsTheExchange) {
    // 256 characters, one past the title's limit of 255.
    const std::string longText(256, 'x');
    // The port rejects a negative number, an empty field, trailing letters, and 4294967296, which
    // is one past the largest UINT. The title rejects 256 characters.
    for (const BadCase c :
         {BadCase{1029, "-1", IDS_NOT_POSITIVE_INTEGER, "Please enter a positive integer."},
          BadCase{1029, "", IDS_NOT_POSITIVE_INTEGER, "Please enter a positive integer."},
          BadCase{1029, "12ab", IDS_NOT_POSITIVE_INTEGER, "Please enter a positive integer."},
          BadCase{1029, "4294967296", IDS_NOT_POSITIVE_INTEGER, "Please enter a positive integer."},
          BadCase{1004, longText.c_str(), IDS_TEXT_TOO_LONG, "Please enter no more than 255 characters."}}) {
        SCOPED_TRACE(c.text);
        // Every case starts from the default members loaded into the controls. Only the typed
        // field differs.
        m = Members{};
        ASSERT_TRUE(Exchange(false));
        plat::RecordedMessageBoxes().Clear();
        Edit(c.id)->setText(QString::fromUtf8(c.text));
        // Typed after the bad field. Because the exchange ends at the failure, m.author must stay
        // empty.
        Edit(1005)->setText(QStringLiteral("Later Author"));
        EXPECT_FALSE(Exchange(true));
        const auto& shown = plat::RecordedMessageBoxes().shown;
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.shown);
        // Formatting with "255" leaves the integer message as it is and fills the limit into the
        // length message.
        EXPECT_EQ(shown[0].text, FormatString1(LoadString(c.message), "255"));
        EXPECT_EQ(shown[0].style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
        EXPECT_EQ(m.title, "A Title");
        EXPECT_EQ(m.port, 8080u);
        EXPECT_EQ(m.author, "") << "the items after the failed one are not exchanged";
        EXPECT_EQ(Edit(c.id)->text(), QString::fromUtf8(c.text)) << "the control keeps what was typed";
        // The failed control takes the focus, so the person can correct it in place.
        EXPECT_EQ(dialog.focusWidget(), Edit(c.id));
    }
    // 255 characters pass.
    Edit(1004)->setText(QString(255, QLatin1Char('y')));
    // After the loop the port edit still holds the loaded 8080. Here it gets the largest UINT,
    // which must be accepted.
    Edit(1029)->setText(QStringLiteral("4294967295"));
    EXPECT_TRUE(Exchange(true));
    EXPECT_EQ(m.title.size(), 255u);
    EXPECT_EQ(m.port, 4294967295u);
}

TEST_F(DataExchangeTest, ATextLimitCountsTheBytesOfItsUtf8Form) {
    const QString umlaut = QStringLiteral("\u00FC");      // two bytes
    const QString euro = QStringLiteral("\u20AC");        // three bytes
    const QString clef = QString::fromUtf8("\U0001D11E"); // four bytes, two UTF-16 units
    // Traced byte counts: 127 × 2 + 1 = 255 fits, and 128 × 2 = 256 fails. 85 × 3 = 255 fits. 64 ×
    // 4 = 256 fails, although that is only 64 characters and 128 UTF-16 units.
    const struct {
        const char* name;
        QString text;
        bool fits;
    } cases[] = {
        {"255 one-byte characters", QString(255, QLatin1Char('a')), true},
        {"256 one-byte characters", QString(256, QLatin1Char('a')), false},
        {"127 two-byte characters and one", umlaut.repeated(127) + QLatin1Char('x'), true},
        {"128 two-byte characters", umlaut.repeated(128), false},
        {"200 two-byte characters", umlaut.repeated(200), false},
        {"85 three-byte characters", euro.repeated(85), true},
        {"64 four-byte characters", clef.repeated(64), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m = Members{};
        ASSERT_TRUE(Exchange(false));
        plat::RecordedMessageBoxes().Clear();
        Edit(1004)->setText(c.text);
        EXPECT_EQ(Exchange(true), c.fits);
        if (c.fits) {
            // A text that fits is stored as its exact UTF-8 bytes, with nothing cut off.
            EXPECT_EQ(m.title, c.text.toUtf8().toStdString()) << "stored whole";
            EXPECT_TRUE(plat::RecordedMessageBoxes().shown.empty());
        } else {
            EXPECT_EQ(m.title, "A Title");
            ASSERT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);
            EXPECT_EQ(plat::RecordedMessageBoxes().shown[0].text, "Please enter no more than 255 characters.");
        }
    }
}

TEST_F(DataExchangeTest, LoadingTheTextAnEditHoldsLeavesItsSelectionAndUndo) {
    ASSERT_TRUE(Exchange(false));
    QLineEdit* title = Edit(1004);
    title->selectAll();
    title->insert(QStringLiteral("Typed"));
    title->setSelection(1, 3);
    ASSERT_TRUE(Exchange(true));
    // After the save, the member equals the edit's text, so this load leaves the edit untouched.
    // Rewriting it with setText would clear QLineEdit's selection and undo history.
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(title->selectedText(), QStringLiteral("ype"));
    EXPECT_TRUE(title->isUndoAvailable());
    // A member that changed is written.
    m.title = "Other";
    ASSERT_TRUE(Exchange(false));
    EXPECT_EQ(title->text(), QStringLiteral("Other"));
}

} // namespace
