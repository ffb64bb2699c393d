// The panel's strip of labelled fields: where labels and values go, and that places stay once laid out.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "Screenshot.h"
#include "panels/ProgressWnd.h"

namespace {

// Creates one panel with a fixed font on a shown parent; the screenshot is saved as each test
// ends.
class FieldStripTest : public ::testing::Test {
protected:
    FieldStripTest() {
        parent.resize(420, 120);
        parent.show();
        panel.SetPanelFont(font);
        EXPECT_TRUE(panel.Create({5, 5, 405, 105}, &parent, 2503, plat::FALSE, nullptr));
    }
    ~FieldStripTest() override { SaveScreenshot(parent); }
    // Sums per-character advances; the expected places below are built from these sums.
    int Width(const char* text) const {
        int w = 0;
        for (const QChar c : QString::fromUtf8(text)) w += QFontMetrics(font).horizontalAdvance(c);
        return w;
    }

    QWidget parent;
    QFont font{QStringLiteral("Sans"), 9};
    CProgressWnd panel;
};

TEST_F(FieldStripTest, ValuesFollowTheirLabelsAndTheNextFieldFollowsTheValueAndPlacesStay) {
    CProgressField* length = panel.AddField("Clip Length:", "00:12.3");
    CProgressField* position = panel.AddField("Current Position:", nullptr);
    EXPECT_EQ(position->value, "");
    (void)panel.grab();
    const int left = panel.GetStripRect().left + 2;
    // A value starts 4 pixels after its label and a field ends 18 after its value, where the next
    // label starts: with a label 60 and a value 40 wide, valueX is left + 64 and endX left + 122.
    EXPECT_EQ(length->valueX, left + Width("Clip Length:") + 4);
    EXPECT_EQ(length->endX, length->valueX + Width("00:12.3") + 18);
    EXPECT_EQ(position->valueX, length->endX + Width("Current Position:") + 4);

    const int valueX = length->valueX;
    const int endX = length->endX;
    EXPECT_TRUE(panel.SetFieldValue(length, "01:02:03.4 and a good deal longer"));
    // The same text again changes nothing, so false.
    EXPECT_FALSE(panel.SetFieldValue(length, "01:02:03.4 and a good deal longer"));
    (void)panel.grab();
    // A longer value keeps the place laid out at the first paint.
    EXPECT_EQ(length->valueX, valueX);
    EXPECT_EQ(length->endX, endX);
}

TEST_F(FieldStripTest, RemovingAFieldLaysOutTheFollowingOnesAgainAndForeignFieldsAreIgnored) {
    CProgressField* a = panel.AddField("Encoding Time:", "00:01");
    CProgressField* b = panel.AddField("Complete:", "10 %");
    CProgressField* hidden = panel.AddField("", "no label");
    (void)panel.grab();
    EXPECT_EQ(hidden->valueX, 0); // a field without a label is neither drawn nor laid out
    const int bValueX = b->valueX;
    panel.RemoveField(a);
    // Removing a field zeroes the places of the fields after it until the next paint lays them out
    // again, further left.
    EXPECT_EQ(b->valueX, 0);
    (void)panel.grab();
    EXPECT_LT(b->valueX, bValueX);

    CProgressField foreign("Other:", "x");
    // Neither a field of another panel nor null is removed or set.
    panel.RemoveField(&foreign);
    panel.RemoveField(nullptr);
    EXPECT_FALSE(panel.SetFieldValue(&foreign, "y"));
    EXPECT_FALSE(panel.SetFieldValue(nullptr, "y"));
    EXPECT_TRUE(panel.SetFieldValue(b, "20 %"));
    panel.Reset(plat::TRUE);
    EXPECT_FALSE(panel.SetFieldValue(b, "30 %")) << "Reset with clearing deletes the fields";
}

} // namespace
