/*
 * Writes grabbed widget images as PNG files for a person to look at, each named after the running
 * test and an optional tag by ScreenshotPath. The widget overload grabs first and returns the
 * image, so a test can also check pixels with PixelAt.
 */
#include "Screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>

namespace {

QString ScreenshotPath(const std::string& tag) {
    const char* build = std::getenv("QD_BUILD_DIR");
    const QString dir = QString::fromUtf8(build ? build : ".") + QStringLiteral("/screenshots/ui");
    QDir().mkpath(dir);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "screenshot";
    if (!tag.empty()) name += "-" + tag;
    // A parameterised test's name contains '/', which would otherwise be read as a subdirectory,
    // so each becomes '_'.
    for (char& c : name) {
        if (c == '/') c = '_';
    }
    return dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
}

} // namespace

void SaveScreenshot(const QImage& image, const std::string& tag) {
    EXPECT_TRUE(image.save(ScreenshotPath(tag), "PNG"));
}

QImage SaveScreenshot(QWidget& widget, const std::string& tag) {
    const QImage image = widget.grab().toImage();
    SaveScreenshot(image, tag);
    return image;
}

QImage WithPopup(QWidget& window, QWidget& popup) {
    QImage image = window.grab().toImage();
    QPainter painter(&image);
    // The offset is the difference of the two global positions: a popup at (130,90) over a window
    // at (100,50) is drawn at (30,40).
    painter.drawPixmap(popup.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), popup.grab());
    painter.end();
    return image;
}

QColor PixelAt(const QImage& image, int x, int y) { return image.pixelColor(x, y); }
