// File-card tabs: their sizes, clicks and keys, the mouse let go before a modal box, and their edges.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <vector>

#include "Screenshot.h"
#include "plat/message_box.h"
#include "ui/drawing/SystemColors.h"
#include "widgets/TabButton.h"

namespace {

// Records, in order, every tab that asks to be selected, then runs onSelect if one is set, so a
// test can act from inside the selection call itself, as the modal-box test does.
class RecordingOwner final : public CTabButtonOwner {
public:
    void SelectModeButton(CTabButton* tab) override {
        selected.push_back(tab);
        if (onSelect) onSelect(tab);
    }
    std::vector<CTabButton*> selected;
    std::function<void(CTabButton*)> onSelect;
};

class TabButtonTest : public ::testing::Test {
protected:
    // Two tabs side by side on a 200 x 60 form, both reporting to the same owner; the recorded
    // message boxes are cleared so each test counts only the boxes it opens.
    TabButtonTest() {
        form.resize(200, 60);
        file = MakeTab("File", {20, 20, 32, 13});
        live = MakeTab("Live Stream", {54, 20, 50, 13});
        form.show();
        plat::RecordedMessageBoxes().Clear();
    }
    // The form is saved as it ends each test, and the boxes are cleared again so none carries over
    // to the next test.
    ~TabButtonTest() override {
        SaveScreenshot(form);
        plat::RecordedMessageBoxes().Clear();
    }
    // The form is the tab's parent, so it deletes the tab; without SetOwner no click or key would
    // reach the recording owner.
    CTabButton* MakeTab(const char* text, const QRect& r) {
        auto* tab = new CTabButton(&form);
        tab->setText(QString::fromUtf8(text));
        tab->setGeometry(r);
        tab->SetOwner(&owner);
        return tab;
    }

    QWidget form;
    RecordingOwner owner;
    CTabButton* file;
    CTabButton* live;
};

TEST_F(TabButtonTest, ActivationGrowsTheTabBy2PixelsLeftUpAndRightAndDeactivationRestoresIt) {
    file->SetInactive(plat::FALSE);
    // Worked from {20, 20, 32, 13}: x and y drop by 2, the width gains 2 on each side (32 + 4 =
    // 36) and the height gains 2 above only (13 + 2 = 15), so the bottom row stays at 32.
    EXPECT_EQ(file->geometry(), QRect(18, 18, 36, 15));
    file->SetInactive(plat::FALSE); // unchanged: no second growth
    EXPECT_EQ(file->geometry(), QRect(18, 18, 36, 15));
    SaveScreenshot(form, "active");
    file->SetInactive(plat::TRUE);
    EXPECT_EQ(file->geometry(), QRect(20, 20, 32, 13));
}

TEST_F(TabButtonTest, OnlyAnInactiveEnabledTabAsksToBeSelectedAndNoneStaysPressed) {
    // File is made the active tab so that clicking it shows an active tab asks for nothing.
    file->SetInactive(plat::FALSE);
    live->SetJoins(plat::TRUE, plat::FALSE);
    QSignalSpy clicks(live, &QAbstractButton::clicked);

    QTest::mouseClick(file, Qt::LeftButton); // the active tab
    EXPECT_TRUE(owner.selected.empty());

    QTest::mouseClick(live, Qt::LeftButton);
    ASSERT_EQ(owner.selected.size(), 1u);
    EXPECT_EQ(owner.selected[0], live);
    // The owner is asked, yet the tab is not left pressed and no clicked signal fires.
    EXPECT_FALSE(live->isDown());
    EXPECT_EQ(clicks.count(), 0);

    owner.selected.clear();
    live->SetDisabled(plat::TRUE);
    EXPECT_FALSE(live->isEnabled());
    QTest::mouseClick(live, Qt::LeftButton);
    EXPECT_TRUE(owner.selected.empty());
}

TEST_F(TabButtonTest, SpaceSelectsAnInactiveTabAndOtherKeysPassOn) {
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(live, &letter);
    // An unaccepted key event is the one Qt passes on to the parent.
    EXPECT_FALSE(letter.isAccepted());
    EXPECT_TRUE(owner.selected.empty());

    QTest::keyClick(live, Qt::Key_Space);
    ASSERT_EQ(owner.selected.size(), 1u);
    EXPECT_FALSE(live->isDown());

    live->SetInactive(plat::FALSE);
    // Once the tab is active, Space asks nothing, so the count stays at one.
    QTest::keyClick(live, Qt::Key_Space);
    EXPECT_EQ(owner.selected.size(), 1u);
}

TEST_F(TabButtonTest, AClickThatOpensAModalBoxLetsGoOfTheMouseFirst) {
    // Both start true, so the expectations fail if the box's hook never runs.
    bool grabbedWhileOpen = true;
    bool downWhileOpen = true;
    plat::RecordedMessageBoxes().whileOpen = [&](const plat::MessageBoxRequest&) {
        grabbedWhileOpen = QWidget::mouseGrabber() == live;
        downWhileOpen = live->isDown();
    };
    owner.onSelect = [](CTabButton*) { plat::MessageBox(nullptr, "Switching", "Test", plat::MB_OK); };
    // The mouse is grabbed before the press, so the test can see whether the tab lets go of it
    // before the box opens.
    live->grabMouse();
    QTest::mousePress(live, Qt::LeftButton);
    ASSERT_EQ(plat::RecordedMessageBoxes().shown.size(), 1u);
    EXPECT_FALSE(grabbedWhileOpen);
    EXPECT_FALSE(downWhileOpen);
    QTest::mouseRelease(live, Qt::LeftButton);
    EXPECT_FALSE(live->isDown());
}

// The tab drawn straight into an image, with the given item state.
QImage DrawTab(CTabButton& tab, unsigned itemState) {
    // Magenta marks every pixel the tab leaves unpainted; the item state goes straight to
    // DrawItem.
    QImage image(tab.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    CCanvas canvas(painter);
    tab.DrawItem(canvas, itemState);
    return image;
}

TEST_F(TabButtonTest, EdgesFollowActivationAndJoins) {
    const QColor face = GetSysColor(SysColor::ButtonFace);
    const QColor light = GetSysColor(SysColor::ButtonHighlight);
    const QColor shadow = GetSysColor(SysColor::ButtonShadow);
    const QColor frame = GetSysColor(SysColor::WindowFrame);
    // The tab is set to 60 x 20 so that w and h below match its inactive size.
    live->setGeometry(54, 20, 60, 20);
    const int w = 60;
    const int h = 20;

    QImage inactive = DrawTab(*live, 0);
    SaveScreenshot(inactive, "inactive");
    EXPECT_EQ(inactive.pixelColor(1, h - 1), light); // bottom row
    EXPECT_EQ(inactive.pixelColor(0, h - 4), light); // left edge from H - 3
    EXPECT_EQ(inactive.pixelColor(0, h - 2), face);
    EXPECT_EQ(inactive.pixelColor(1, 1), light);     // corner (0, 2) to (2, 0)
    EXPECT_EQ(inactive.pixelColor(w - 3, 0), light); // top to W - 2
    EXPECT_EQ(inactive.pixelColor(w - 2, 5), shadow);
    EXPECT_EQ(inactive.pixelColor(w - 1, 5), frame);
    EXPECT_EQ(inactive.pixelColor(w - 1, 1), face);      // the frame line starts at y 2
    EXPECT_EQ(inactive.pixelColor(w - 2, h - 1), light); // the bottom row runs under the right edge
    EXPECT_EQ(inactive.pixelColor(w - 2, h - 2), face);  // which stops 2 rows short

    // Joins drop the left and right edges of an inactive tab and carry the top line on to W - 1.
    live->SetJoins(plat::TRUE, plat::TRUE);
    QImage joined = DrawTab(*live, 0);
    SaveScreenshot(joined, "joined");
    EXPECT_EQ(joined.pixelColor(0, 1), light);
    EXPECT_EQ(joined.pixelColor(0, h - 4), face);  // no left edge
    EXPECT_EQ(joined.pixelColor(w - 2, 0), light); // top runs to W - 1
    EXPECT_EQ(joined.pixelColor(w - 2, 5), face);  // no right edge
    EXPECT_EQ(joined.pixelColor(w - 1, 5), face);

    live->SetInactive(plat::FALSE); // joins apply only to inactive tabs
    QImage active = DrawTab(*live, 0);
    // Activation grows the tab, so its size is read back: 60 x 20 becomes 64 x 22.
    const int aw = live->width();
    const int ah = live->height();
    SaveScreenshot(active, "active");
    EXPECT_EQ(active.pixelColor(0, ah - 1), light);
    EXPECT_EQ(active.pixelColor(2, ah - 1), face); // no bottom row
    EXPECT_EQ(active.pixelColor(aw - 2, ah - 1), shadow);
    EXPECT_EQ(active.pixelColor(aw - 1, ah - 1), frame);
}

bool HasColour(const QImage& image, const QRect& area, const QColor& colour) {
    // The loops run to bottom() and right() inclusive, so every pixel of the area is checked.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y) == colour) return true;
        }
    }
    return false;
}

TEST_F(TabButtonTest, ADisabledTabGreysItsCaptionAndNeverShowsFocus) {
    live->setGeometry(54, 20, 60, 20);
    // This area lies inside the focus rectangle drawn at (3, 3), so only caption pixels fall in
    // it.
    const QRect inside(4, 4, 52, 12);
    const QColor text = GetSysColor(SysColor::ButtonText);
    const QColor shadow = GetSysColor(SysColor::ButtonShadow);
    const QColor focus = GetSysColor(SysColor::WindowText);

    // Item state 1 is the one that draws the focus rectangle here: a dotted line of window-text
    // pixels with button-face pixels between them.
    QImage focused = DrawTab(*live, 1);
    SaveScreenshot(focused, "focused");
    EXPECT_EQ(focused.pixelColor(3, 3), focus);
    EXPECT_EQ(focused.pixelColor(4, 3), GetSysColor(SysColor::ButtonFace)); // dotted
    EXPECT_TRUE(HasColour(focused, inside, text));

    live->SetDisabled(plat::TRUE);
    QImage disabled = DrawTab(*live, 1);
    SaveScreenshot(disabled, "disabled");
    // A disabled tab shows no focus even when state 1 asks for it, and its caption is drawn in the
    // shadow colour instead of button text.
    EXPECT_EQ(disabled.pixelColor(3, 3), GetSysColor(SysColor::ButtonFace));
    EXPECT_TRUE(HasColour(disabled, inside, shadow));
    EXPECT_FALSE(HasColour(disabled, inside, text));
}

} // namespace
