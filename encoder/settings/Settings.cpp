/*
 * Integers pass through the text methods in 16-byte buffers, wide enough for any int, such as
 * -2147483648, together with its terminating zero.
 */
#include "settings/Settings.h"

#include <cstdio>

#include "core/DecimalText.h"

int CSettings::GetInt(int index, int defaultValue) {
    char text[16];
    if (!GetString(index, text, sizeof text)) return defaultValue;
    return ParseDecimalInt(text);
}

int CSettings::SetInt(int index, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetString(index, text);
}
