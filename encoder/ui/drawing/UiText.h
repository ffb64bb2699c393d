// Conversion between the program's narrow texts and the toolkit's strings: one place decides the encoding.
#pragma once

#include <QString>
#include <string>

inline QString UiText(const char* text) { return text ? QString::fromUtf8(text) : QString(); }
inline QString UiText(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }
inline std::string NarrowText(const QString& text) { return text.toUtf8().toStdString(); }
