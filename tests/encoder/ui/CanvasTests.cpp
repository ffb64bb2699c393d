// The drawing rules owner-drawn controls rely on, checked pixel by pixel on an image.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Screenshot.h"
#include "ui/drawing/Canvas.h"

namespace {

// A 20 × 20 white image, saved as a screenshot when each test ends. Red compares exact colours, so
// antialiased pixels count as not red.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() : image(20, 20, QImage::Format_RGB32) { image.fill(Qt::white); }
    ~CanvasTest() override { SaveScreenshot(image); }
    bool Red(int x, int y) const { return image.pixelColor(x, y) == QColor(Qt::red); }

    QImage image;
};

TEST_F(CanvasTest, LinesStopBeforeTheirEndPointInEveryDirection) {
    {
        // The painter ends with this block, so the drawing is complete before the pixels are read.
        QPainter painter(&image);
        CCanvas canvas(painter);
        canvas.SelectPen(Pen::SolidPen(Qt::red));
        canvas.MoveTo(2, 2);
        canvas.LineTo(10, 2); // right
        canvas.LineTo(10, 8); // down
        canvas.LineTo(4, 8);  // left
        canvas.MoveTo(15, 10);
        canvas.LineTo(15, 4); // up
        canvas.MoveTo(0, 12);
        canvas.LineTo(2, 10); // diagonal corner, as a tab's
    }
    EXPECT_TRUE(Red(2, 2));
    EXPECT_TRUE(Red(9, 2));
    EXPECT_TRUE(Red(10, 2)); // drawn by the next line's start
    EXPECT_TRUE(Red(10, 7));
    EXPECT_TRUE(Red(10, 8));
    EXPECT_TRUE(Red(5, 8));
    EXPECT_FALSE(Red(4, 8));
    EXPECT_TRUE(Red(15, 10));
    EXPECT_TRUE(Red(15, 5));
    EXPECT_FALSE(Red(15, 4));
    EXPECT_TRUE(Red(0, 12));
    EXPECT_TRUE(Red(1, 11));
    EXPECT_FALSE(Red(2, 10));
    // Nothing beside the lines: 8 + 6 + 6 + 6 + 2 pixels.
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) red += Red(x, y) ? 1 : 0;
    }
    EXPECT_EQ(red, 28);
}

// Rectangle(2, 2, 8, 6) paints x 2 to 7 and y 2 to 5 with a red outline around a blue inside. The
// fill of 8 to 18 inside the clip 10 to 14 paints only 10 to 13.
TEST_F(CanvasTest, RectanglesLeaveTheirRightAndBottomEdgesOutAndClippingHolds) {
    {
        QPainter painter(&image);
        CCanvas canvas(painter);
        canvas.SelectPen(Pen::SolidPen(Qt::red));
        canvas.SelectBrush(Brush::SolidBrush(Qt::blue));
        canvas.Rectangle(2, 2, 8, 6);
        canvas.Save();
        canvas.IntersectClipRect({10, 10, 14, 14});
        canvas.FillRect({8, 8, 18, 18}, Qt::red);
        const RECT box = canvas.GetClipBox();
        EXPECT_EQ(box, (RECT{10, 10, 14, 14}));
        canvas.Restore();
        // Row 18 lies outside the earlier clip, so red there shows that Restore dropped it.
        canvas.FillRect({0, 18, 3, 19}, Qt::red);
    }
    EXPECT_TRUE(Red(2, 2));
    EXPECT_TRUE(Red(7, 5));
    EXPECT_FALSE(Red(8, 5));
    EXPECT_FALSE(Red(7, 6));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::blue));
    EXPECT_TRUE(Red(10, 10));
    EXPECT_TRUE(Red(13, 13));
    EXPECT_FALSE(Red(14, 14));
    EXPECT_FALSE(Red(9, 9));
    EXPECT_TRUE(Red(2, 18)); // the clip ended with Restore
}

} // namespace
