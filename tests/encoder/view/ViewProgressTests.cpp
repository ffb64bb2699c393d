// The progress panel that stands for both signal panels while the signal display is off, after a whole run.
#include <QTest>

#include "MenuItems.h"
#include "RunFiles.h"
#include "Screenshot.h"
#include "ViewFixture.h"
#include "panels/ProgressWnd.h"

namespace {

TEST_F(ViewTest, AfterARunWithTheDisplayOffThePanelShowsNoPercentOverItsEmptyBar) {
    CTesselView& view = Start();
    Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Frame()));
    ASSERT_TRUE(ChooseMenuItem(Frame(), QStringLiteral("&Options"), QStringLiteral("&Show Audio Signal")));
    ASSERT_TRUE(Frame().IsDisplayOff());
    EnterPath(1010, m_dir.Write("talk.wav", Wave16(BuzzSignal(8000, 8000), 8000)));
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(File("talk.qd"))));

    CProgressWnd& panel = view.InputPanel();
    ASSERT_FALSE(panel.IsSignalMode());
    const QImage image = SaveScreenshot(panel);
    const RECT text = panel.GetTextRect();
    ASSERT_FALSE(text.IsEmpty());
    // The bar is empty, and so is the place of its percentage.
    EXPECT_LT(panel.GetPosition(), 0);
    int drawn = 0;
    for (int y = panel.GetClientRect().top + 3; y < panel.GetClientRect().bottom - 3; ++y) {
        for (int x = panel.GetFirstX(); x < panel.GetFirstX() + panel.GetColumnCount(); ++x) {
            if (PixelAt(image, x, y) != QColor(Qt::white)) ++drawn;
        }
    }
    EXPECT_EQ(drawn, 0);
    EXPECT_NE(panel.GetPercent(), 100);
}

} // namespace
