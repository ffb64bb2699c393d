// The signal and progress panel: its columns, scale and position steps, the samples it folds, the pixels it
// paints, and panels too small for their margins.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <chrono>
#include <vector>

#include "Screenshot.h"
#include "panels/ProgressWnd.h"

namespace {

class PanelTest : public ::testing::Test {
protected:
    PanelTest() {
        parent.resize(420, 300);
        parent.show();
    }
    ~PanelTest() override { SaveScreenshot(parent); }

    // A fresh panel on the parent; the first paint settles its strip.
    CProgressWnd& Make(int width, int height, bool progress = false) {
        panels.push_back(std::make_unique<CProgressWnd>());
        CProgressWnd& panel = *panels.back();
        panel.SetPanelFont(font);
        EXPECT_TRUE(panel.Create({10, 10, 10 + width, 10 + height}, &parent, 2503, progress, nullptr));
        panel.grab();
        return panel;
    }
    QImage Grab(CProgressWnd& panel) { return SaveScreenshot(panel, "panel"); }

    QWidget parent;
    QFont font{QStringLiteral("Sans"), 9};
    std::vector<std::unique_ptr<CProgressWnd>> panels;
};

TEST_F(PanelTest, ColumnCountsFollowTheMarginsOfEachMode) {
    EXPECT_EQ(Make(200, 100).GetColumnCount(), 182);
    EXPECT_NE(panels.back()->GetColumns(), nullptr);
    EXPECT_EQ(Make(200, 100, true).GetColumnCount(), 194);
    EXPECT_EQ(panels.back()->GetColumns(), nullptr); // progress mode keeps no samples
}

TEST_F(PanelTest, PercentCountsTheLastColumnAsAHundred) {
    CProgressWnd& panel = Make(219, 100, true); // 213 columns
    ASSERT_EQ(panel.GetColumnCount(), 213);
    panel.SetPosition(106);
    EXPECT_EQ(panel.GetPercent(), 50);
    panel.SetPosition(212);
    EXPECT_EQ(panel.GetPercent(), 100);
    panel.SetPosition(400); // beyond the end: the last column
    EXPECT_EQ(panel.GetPosition(), 212);
    EXPECT_EQ(panel.GetPercent(), 100);
    Grab(panel);
}

TEST_F(PanelTest, PositionMovesOnlyPastTheRedrawStepOrAtTheLastColumn) {
    CProgressWnd& panel = Make(219, 100); // 201 columns
    ASSERT_EQ(panel.GetColumnCount(), 201);
    panel.SetPosition(100);
    EXPECT_EQ(panel.GetPercent(), 50);
    panel.Reset(plat::FALSE);
    EXPECT_EQ(panel.GetPosition(), -1);
    panel.SetPosition(5);
    EXPECT_EQ(panel.GetPosition(), -1);
    panel.SetPosition(10);
    EXPECT_EQ(panel.GetPosition(), 10);
    panel.SetPosition(20); // exactly the step: stays
    EXPECT_EQ(panel.GetPosition(), 10);
    panel.UseEncodingRedrawStep();
    panel.SetPosition(13);
    EXPECT_EQ(panel.GetPosition(), 13);
    panel.SetPosition(199);
    panel.SetPosition(200); // one column later, but the last
    EXPECT_EQ(panel.GetPosition(), 200);
    EXPECT_EQ(panel.GetPercent(), 100);
    // Back: cleared to 0 %, then the new column under the step rule (-1 + 2 < 1 fails).
    panel.SetPosition(1);
    EXPECT_EQ(panel.GetPosition(), -1);
    EXPECT_EQ(panel.GetPercent(), 0);
    panel.SetPosition(-1);
    EXPECT_EQ(panel.GetPosition(), -1);
}

TEST_F(PanelTest, AddSamplesSpreadsABlockOverItsColumns) {
    CProgressWnd& panel = Make(200, 100);
    std::vector<std::int16_t> block(1000);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>((i / 100 + 1) * 256);
    block[450] = -300;
    block[460] = 700; // in column 5 with the others of 5 * 256 = 1280
    panel.AddSamples(block.data(), 1000, -1, 10);
    const signed char* c = panel.GetColumns();
    EXPECT_EQ(c[0], 0); // the first column itself is not filled
    EXPECT_EQ(c[1], 0);
    for (int column = 1; column <= 10; ++column) {
        SCOPED_TRACE(column);
        if (column == 5) continue;
        EXPECT_EQ(c[2 * column], column);
        EXPECT_EQ(c[2 * column + 1], column);
    }
    EXPECT_EQ(c[10], -1); // -300 / 256 truncates toward zero
    EXPECT_EQ(c[11], 5);
    EXPECT_EQ(c[22], 0); // nothing past the last column

    // One column merges with what it holds; -300 and 700 alone store -1 and 2.
    const std::int16_t pair[] = {-300, 700};
    panel.AddSamples(pair, 2, 20, 20);
    EXPECT_EQ(c[40], -1);
    EXPECT_EQ(c[41], 2);
    const std::int16_t louder[] = {-2560};
    panel.AddSamples(louder, 1, 20, 20);
    EXPECT_EQ(c[40], -10);
    EXPECT_EQ(c[41], 2);

    // Fewer samples than columns: one pair for all of them.
    const std::int16_t few[] = {512, -512, 1024};
    panel.AddSamples(few, 3, 30, 40);
    EXPECT_EQ(c[2 * 31], -2);
    EXPECT_EQ(c[2 * 40 + 1], 4);

    // The last column takes no block.
    const int last = panel.GetColumnCount() - 1;
    panel.AddSamples(few, 3, last, last);
    EXPECT_EQ(c[2 * last + 1], 0);
}

TEST_F(PanelTest, AColumnDrawsItsBarBetweenMinimumAndMaximumAtTheScale) {
    // Band top 68 gives the scale 128 / 64 = 2.
    const int strip = QFontMetrics(font).height() + 5;
    CProgressWnd& panel = Make(200, 140 + strip);
    ASSERT_EQ(panel.GetStripHeight(), strip);
    ASSERT_EQ(panel.GetBandRect().top, 68);
    ASSERT_EQ(panel.GetScale(), 2);
    signed char* c = panel.GetColumns();
    c[2 * 50] = -20;
    c[2 * 50 + 1] = 30;
    panel.update();
    const QImage image = Grab(panel);
    const int x = panel.GetFirstX() + 50;
    const int u = panel.GetBandRect().top - 1;
    const int v = panel.GetBandRect().bottom - 1;
    const QColor bar = CProgressWnd::BarColour();
    for (int y = v; y <= v + 10; ++y) EXPECT_EQ(image.pixelColor(x, y), bar) << y;
    EXPECT_EQ(image.pixelColor(x, v + 11), QColor(Qt::white));
    for (int y = u - 15; y <= u; ++y) EXPECT_EQ(image.pixelColor(x, y), bar) << y;
    EXPECT_EQ(image.pixelColor(x, u - 16), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(x + 1, u), QColor(Qt::white)); // a silent column
}

TEST_F(PanelTest, PositionMarkerIsABlackColumn) {
    CProgressWnd& panel = Make(200, 100);
    panel.SetPosition(40);
    const QImage image = Grab(panel);
    const RECT client = panel.GetClientRect();
    const int x = panel.GetFirstX() + 40;
    EXPECT_EQ(image.pixelColor(x, client.top + 4), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(x, client.bottom - 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(x + 1, client.top + 4), QColor(Qt::white));
}

TEST_F(PanelTest, ProgressBarFillsUpToThePositionAroundTheSplitPercentage) {
    CProgressWnd& panel = Make(206, 80, true); // 200 columns
    panel.SetPosition(99);                     // the edge inside the text: 49 %
    const QImage image = Grab(panel);
    EXPECT_EQ(panel.GetPercent(), 49);
    const RECT client = panel.GetClientRect();
    const RECT text = panel.GetTextRect();
    ASSERT_FALSE(text.IsEmpty());
    const int row = client.top + 3; // above the text
    const QColor bar = CProgressWnd::BarColour();
    EXPECT_EQ(image.pixelColor(panel.GetFirstX(), row), bar);
    EXPECT_EQ(image.pixelColor(panel.GetFirstX() + 98, row), bar);
    EXPECT_EQ(image.pixelColor(panel.GetFirstX() + 99, row), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(panel.GetFirstX() + 199, row), QColor(Qt::white));
    // Inside the text rect: bar colour and white text left of the edge, white and black text right of it.
    bool whiteOnBar = false;
    bool blackOnWhite = false;
    const int edge = panel.GetFirstX() + 99;
    for (int y = text.top; y < text.bottom; ++y) {
        for (int x = text.left; x < text.right; ++x) {
            const QColor p = image.pixelColor(x, y);
            if (x < edge) {
                EXPECT_NE(p, QColor(Qt::black)) << x << "," << y;
                whiteOnBar = whiteOnBar || p.lightness() > 200;
            } else {
                EXPECT_NE(p, bar) << x << "," << y;
                blackOnWhite = blackOnWhite || p.lightness() < 100;
            }
        }
    }
    EXPECT_TRUE(whiteOnBar);
    EXPECT_TRUE(blackOnWhite);
}

// A run moves the position many times a frame: it is painted at once, then at most once a frame, and what
// the screen shows at last is the whole picture.
TEST_F(PanelTest, AMovingPositionIsPaintedAtMostOnceAFrameAndEndsWhole) {
    for (const bool progress : {false, true}) {
        SCOPED_TRACE(progress);
        CProgressWnd& panel = Make(200, 100, progress);
        QTest::qWait(20);
        struct PaintCount : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::Paint) ++paints;
                return false;
            }
        } count;
        panel.installEventFilter(&count);
        panel.UseEncodingRedrawStep();
        const auto start = std::chrono::steady_clock::now();
        for (int column = 0; column < panel.GetColumnCount(); ++column) panel.SetPosition(column);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        const double rate = panel.screen()->refreshRate() > 0 ? panel.screen()->refreshRate() : 60.0;
        EXPECT_LE(count.paints, 2 + static_cast<int>(took.count() * rate)) << "over " << took.count() << " s";

        // What the panel paints (a progress panel leaves bands above and below its bar to the parent).
        QTest::qWait(static_cast<int>(3000 / rate));
        const QImage drawn = Grab(panel).convertToFormat(QImage::Format_RGB32);
        for (const RECT& part : {panel.GetClientRect(), panel.GetStripRect()}) {
            const QPoint at = panel.mapTo(&parent, QPoint(part.left, part.top));
            const QImage shown =
                panel.screen()->grabWindow(parent.winId(), at.x(), at.y(), part.Width(), part.Height()).toImage();
            EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), drawn.copy(part.ToQRect()));
        }
        panel.removeEventFilter(&count);
    }
}

// The fields are placed as the position is first painted, with the values they have then, however late the
// paint itself comes.
TEST_F(PanelTest, FieldsArePlacedWhenThePositionIsPaintedNotWhenThePaintComes) {
    CProgressWnd& panel = Make(300, 120);
    CProgressField* complete = panel.AddField("Complete:", "  0% ");
    panel.SetPosition(20);
    panel.SetFieldValue(complete, "100% ");
    Grab(panel);
    const QFontMetrics metrics(font);
    EXPECT_EQ(complete->valueX, 2 + CCanvas::TextWidth(metrics, QStringLiteral("Complete:")) + 4);
    EXPECT_EQ(complete->endX, complete->valueX + CCanvas::TextWidth(metrics, QStringLiteral("  0% ")) + 18);
}

TEST_F(PanelTest, TheStripFollowsTheFontHeightAtTheFirstPaint) {
    for (int points : {7, 12, 16}) {
        SCOPED_TRACE(points);
        font = QFont(QStringLiteral("Sans"), points);
        CProgressWnd& panel = Make(200, 120);
        const int height = QFontMetrics(font).height();
        EXPECT_EQ(panel.GetStripHeight(), height + 5);
        EXPECT_EQ(panel.GetClientRect().bottom, 120 - 18 - (height + 5 - 18));
        EXPECT_EQ(panel.GetStripRect().top, panel.GetClientRect().bottom);
    }
}

struct TinyCase {
    int width;
    int height;
    bool progress;
    int columns;
};

TEST_F(PanelTest, PanelsSmallerThanTheirMarginsDrawNothingAndTakeSamplesSafely) {
    const std::vector<std::int16_t> block(500, 12000);
    for (const TinyCase t :
         {TinyCase{10, 60, false, 0}, TinyCase{18, 60, false, 0}, TinyCase{19, 60, false, 1},
          TinyCase{20, 60, false, 2}, TinyCase{5, 60, true, 0}, TinyCase{6, 60, true, 0}, TinyCase{7, 60, true, 1},
          TinyCase{200, 30, false, 182}, TinyCase{200, 12, false, 182}, TinyCase{200, 3, true, 194}}) {
        SCOPED_TRACE(testing::Message() << t.width << "x" << t.height << (t.progress ? " progress" : " signal"));
        CProgressWnd& panel = Make(t.width, t.height, t.progress);
        EXPECT_EQ(panel.GetColumnCount(), t.columns);
        EXPECT_GE(panel.GetScale(), 0);
        panel.AddSamples(block.data(), 500, 0, 400);
        panel.AddSamples(block.data(), 500, 0, 0);
        panel.AddSamples(block.data(), 500, -1, -1);
        if (t.columns == 2) {
            EXPECT_EQ(panel.GetColumns()[3], 12000 / 256);
        }
        panel.SetPosition(0);
        panel.SetPosition(5000);
        EXPECT_LE(panel.GetPercent(), 100);
        if (t.columns == 1) {
            EXPECT_EQ(panel.GetPercent(), 100);
        }
        if (t.columns == 0) {
            EXPECT_EQ(panel.GetPosition(), -1);
        }
        panel.Reset(plat::TRUE);
        panel.AddField("Clip Length:", "00:01");
        (void)panel.grab();
    }
    // A panel too low for a scale shows no waveform.
    EXPECT_EQ(panels[8]->GetScale(), 0);
}

TEST_F(PanelTest, ADestroyedPanelKeepsNoColumnsAndCanBeCreatedAgain) {
    CProgressWnd& panel = Make(200, 100);
    panel.Destroy();
    EXPECT_FALSE(panel.IsCreated());
    EXPECT_EQ(panel.GetColumnCount(), 0);
    EXPECT_EQ(panel.GetColumns(), nullptr);
    const std::int16_t s[] = {1000, 2000};
    panel.AddSamples(s, 2, 0, 1);
    EXPECT_FALSE(CProgressWnd().Create({0, 0, 100, 50}, nullptr, 2503, plat::FALSE, nullptr));
    EXPECT_TRUE(panel.Create({10, 10, 110, 60}, &parent, 2504, plat::FALSE, nullptr));
    EXPECT_EQ(panel.GetColumnCount(), 82);
}

} // namespace
