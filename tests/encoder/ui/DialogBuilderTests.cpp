// Templates in dialog units become widgets at the pixel rectangles of the dialog font's base units, with
// their ids, kinds, styles, groups and tab order.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "Screenshot.h"
#include "templates/EncodingViewTemplate.h"
#include "ui/dialogs/DialogBuilder.h"
#include "widgets/TabButton.h"

namespace {

using K = ControlKind;

// The static has id -1 and is reached only through Entries(). Radio 102 has no WS_GROUP, so it
// joins 101's group, while 104 starts a new one.
constexpr ControlTemplate kControls[] = {
    {-1, K::Static, "Name:", SS_LEFT, {10, 7, 40, 8}},
    {100, K::Edit, nullptr, ES_AUTOHSCROLL | WS_TABSTOP, {50, 6, 40, 12}},
    {101, K::RadioButton, "&One", WS_GROUP | WS_TABSTOP, {10, 20, 30, 10}},
    {102, K::RadioButton, "&Two", 0, {10, 30, 30, 10}},
    {103, K::CheckBox, "Check", WS_TABSTOP | WS_DISABLED, {50, 20, 40, 10}},
    {104, K::RadioButton, "&Three", WS_GROUP | WS_TABSTOP, {50, 30, 40, 10}},
    {105, K::Edit, nullptr, ES_PASSWORD | WS_TABSTOP, {10, 42, 30, 12}, true},
    {1, K::DefPushButton, "OK", WS_TABSTOP, {50, 42, 40, 14}},
};
constexpr DialogTemplate kDialog{200, "Test Dialog", "Sans", 8, 100, 60, kControls};

TEST(DialogBuilder, ControlsLandAtTheirDialogUnitRectanglesInPixels) {
    QWidget dialog;
    CControlMap controls;
    CDialogBuilder builder(kDialog);
    // With base units 6 × 13 pixels, one dialog unit is 6/4 pixels across and 13/8 pixels down,
    // rounded to the nearest pixel.
    builder.SetBaseUnits({6, 13});
    builder.Build(dialog, controls);
    dialog.show();
    SaveScreenshot(dialog);

    EXPECT_EQ(dialog.size(), QSize(150, 98)); // 100 x 60 units: 150 x 97.5 rounded
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Test Dialog"));
    EXPECT_EQ(controls.Entries()[0].widget->geometry(), QRect(15, 11, 60, 13));
    // Edit 100 at {50, 6, 40, 12}: x is 50 × 6/4 = 75 and y is 6 × 13/8 = 9.75, which rounds to
    // 10. The width is 40 × 6/4 = 60 and the height is 12 × 13/8 = 19.5, which rounds to 20.
    EXPECT_EQ(controls.GetDlgItem(100)->geometry(), QRect(75, 10, 60, 20));
    EXPECT_EQ(controls.GetDlgItem(101)->geometry(), QRect(15, 33, 45, 16));
    // The OK button's y is 42 × 13/8 = 68.25, which rounds to 68, and its height is 14 × 13/8 =
    // 22.75, which rounds to 23.
    EXPECT_EQ(controls.GetDlgItem(1)->geometry(), QRect(75, 68, 60, 23));
}

TEST(DialogBuilder, IdsMapToWidgetsOfTheirKindWithTheirStyles) {
    QWidget dialog;
    CControlMap controls;
    CDialogBuilder(kDialog).Build(dialog, controls);

    ASSERT_NE(controls.Get<QLineEdit>(100), nullptr);
    EXPECT_EQ(controls.IdOf(controls.GetDlgItem(100)), 100);
    EXPECT_EQ(controls.GetDlgItem(999), nullptr);
    EXPECT_EQ(controls.GetDlgItem(-1), nullptr); // controls without an id are not looked up
    EXPECT_FALSE(controls.Get<QCheckBox>(103)->isEnabled());
    EXPECT_EQ(controls.Get<QLineEdit>(105)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(controls.Get<QLineEdit>(105)->isHidden());
    EXPECT_TRUE(controls.Get<QPushButton>(1)->isDefault());

    // 101 and 102 are one group; 104 starts another.
    const auto group = controls.RadioGroup(101);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[1]->id, 102);
    EXPECT_EQ(controls.RadioGroup(104).size(), 1u);
    auto* one = controls.Get<QRadioButton>(101);
    auto* three = controls.Get<QRadioButton>(104);
    // Checking 104 must not uncheck 101, because each group is exclusive only within itself.
    one->setChecked(true);
    three->setChecked(true);
    EXPECT_TRUE(one->isChecked()) << "a radio of another group leaves this one alone";
    controls.Get<QRadioButton>(102)->setChecked(true);
    EXPECT_FALSE(one->isChecked());

    // Template order is tab order.
    EXPECT_EQ(controls.GetDlgItem(100)->nextInFocusChain(), controls.GetDlgItem(101));
}

TEST(DialogBuilder, TheEncodingViewFormBuildsWithItsTabsSubclassed) {
    QWidget form;
    CControlMap controls;
    CDialogBuilder builder(EncodingViewTemplate());
    for (int id : {1011, 1012, 1024, 1025}) {
        // For these ids the builder calls the factory with the template and the parent instead of
        // making its own widget. The factory returns the widget that is placed.
        builder.Subclass(id, [](const ControlTemplate& c, QWidget* parent) {
            auto* tab = new CTabButton(parent);
            tab->setText(QString::fromUtf8(c.text));
            return tab;
        });
    }
    builder.Build(form, controls);
    form.show();
    SaveScreenshot(form);

    const DialogBaseUnits units = builder.BaseUnits();
    // Without SetBaseUnits, the vertical base unit is the dialog font's line height. The
    // horizontal one is only checked to be positive.
    EXPECT_EQ(units.y, QFontMetrics(builder.Font()).height());
    EXPECT_GT(units.x, 0);
    // The form's pixel size is the template's 394 × 198 units, converted with the same base units.
    EXPECT_EQ(form.size(), QSize(units.XToPixels(394), units.YToPixels(198)));
    for (int id : {1011, 1012, 1024, 1025}) EXPECT_NE(dynamic_cast<CTabButton*>(controls.GetDlgItem(id)), nullptr);
    EXPECT_EQ(controls.GetDlgItem(1011)->geometry(), units.ToPixels({57, 9, 32, 13}));
    EXPECT_NE(controls.Get<QComboBox>(1008), nullptr);
    EXPECT_NE(controls.Get<QListWidget>(1049), nullptr);
    EXPECT_EQ(controls.RadioGroup(1044).size(), 2u);
    EXPECT_EQ(controls.Get<QLineEdit>(1032)->echoMode(), QLineEdit::Password);
}

} // namespace
