// The two 3-D frames in the system's button colours, read back at chosen pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Screenshot.h"
#include "ui/drawing/SystemColors.h"
#include "widgets/Frames3d.h"

namespace {

struct Pixel {
    int x;
    int y;
    SysColor colour;
};

QImage Draw(void (*frame)(CCanvas&, const RECT&), const RECT& rect) {
    QImage image(rect.right + 4, rect.bottom + 4, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    CCanvas canvas(painter);
    frame(canvas, rect);
    return image;
}

void ExpectPixels(const QImage& image, std::initializer_list<Pixel> pixels) {
    for (const Pixel& p : pixels) {
        EXPECT_EQ(image.pixelColor(p.x, p.y), GetSysColor(p.colour)) << "at " << p.x << ", " << p.y;
    }
}

TEST(Frames, SystemColoursOfTheFramesAreDistinct) {
    // Otherwise the pixel checks below could not tell the edges apart.
    const QColor face = GetSysColor(SysColor::ButtonFace);
    EXPECT_NE(face, GetSysColor(SysColor::ButtonShadow));
    EXPECT_NE(face, GetSysColor(SysColor::ButtonHighlight));
    EXPECT_NE(face, GetSysColor(SysColor::WindowFrame));
    EXPECT_NE(GetSysColor(SysColor::ButtonShadow), GetSysColor(SysColor::WindowFrame));
}

TEST(Frames, RaisedFrameHasLightOuterTopLeftAndDarkOuterBottomRight) {
    const RECT r{2, 2, 22, 12}; // 20 x 10
    const QImage image = Draw(DrawRaisedFrame, r);
    SaveScreenshot(image);
    ExpectPixels(image, {
                            {2, 2, SysColor::ButtonHighlight}, // outer corner
                            {2, 11, SysColor::WindowFrame},    // (L, B-1): the bottom line's end
                            {21, 2, SysColor::WindowFrame},    // (R-1, T)
                            {21, 11, SysColor::WindowFrame},   // (R-1, B-1)
                            {10, 11, SysColor::WindowFrame},
                            {3, 3, SysColor::ButtonFace},    // inner top left
                            {3, 10, SysColor::ButtonShadow}, // (L+1, B-2): inner bottom line's end
                            {20, 10, SysColor::ButtonShadow},
                            {20, 3, SysColor::ButtonShadow},
                        });
    EXPECT_EQ(image.pixelColor(1, 11), QColor(Qt::magenta)); // never left of L
    EXPECT_EQ(image.pixelColor(10, 6), QColor(Qt::magenta)); // inside stays
}

TEST(Frames, SunkenFrameHasDarkOuterTopLeftAndOmitsTheHighlightWhenOnly4High) {
    const QImage image = Draw(DrawSunkenFrame, {2, 2, 22, 12});
    SaveScreenshot(image, "20x10");
    ExpectPixels(image, {
                            {2, 2, SysColor::ButtonShadow},
                            {21, 2, SysColor::ButtonHighlight},
                            {21, 11, SysColor::ButtonHighlight},
                            {2, 11, SysColor::ButtonHighlight},
                            {3, 3, SysColor::WindowFrame},
                            {20, 10, SysColor::ButtonFace},
                            {3, 10, SysColor::ButtonFace},
                        });

    const QImage band = Draw(DrawSunkenFrame, {2, 2, 30, 6});
    SaveScreenshot(band, "band");
    ExpectPixels(band, {{2, 2, SysColor::ButtonShadow},
                        {28, 2, SysColor::ButtonShadow},
                        {3, 3, SysColor::WindowFrame},
                        {27, 4, SysColor::ButtonFace}});
    EXPECT_EQ(band.pixelColor(29, 4), QColor(Qt::magenta)); // no right edge
    EXPECT_EQ(band.pixelColor(10, 5), QColor(Qt::magenta)); // no bottom edge

    // Too narrow for the face: the inner lower right stays in the window-frame colour.
    const QImage narrow = Draw(DrawSunkenFrame, {2, 2, 5, 12});
    ExpectPixels(narrow, {{3, 10, SysColor::WindowFrame}});
}

} // namespace
