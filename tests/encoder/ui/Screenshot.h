// Saves what a test drew as <build>/screenshots/ui/<suite>.<test>[-<tag>].png, for a person to look at.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

QImage SaveScreenshot(QWidget& widget, const std::string& tag = {});
void SaveScreenshot(const QImage& image, const std::string& tag = {});
// The window as a person sees it with a menu open over it: the menu drawn where it shows.
QImage WithPopup(QWidget& window, QWidget& popup);

// The colour of one pixel of a grabbed widget.
QColor PixelAt(const QImage& image, int x, int y);
