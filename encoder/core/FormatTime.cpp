/*
 * Splits hundredths into days, hours, minutes, seconds and rounded tenths, then writes them with
 * zero-padded fields.
 */
#include "core/FormatTime.h"

#include <cstdio>

#include "core/StringIds.h"
#include "core/StringTable.h"

void FormatTime(std::int32_t hundredths, std::string& out, plat::BOOL noTenths) {
    const std::int32_t h = hundredths < 0 ? 0 : hundredths;
    const std::int32_t c = h % 100;
    std::int32_t seconds = (h - c) / 100;
    // Round half up: 45 hundredths give 5 tenths, 44 give 4.
    std::int32_t tenths = c / 10 + (c % 10 >= 5 ? 1 : 0);
    std::int32_t s = seconds % 60;
    std::int32_t minutes = seconds / 60;
    std::int32_t m = minutes % 60;
    std::int32_t hours = minutes / 60;
    std::int32_t hh = hours % 24;
    std::int32_t days = hours / 24;
    // The rounding can reach 10 tenths and carry upward: 5995 hundredths give 59 s and 10 tenths,
    // then 60 s, so the text is 00:01:00.0.
    if (tenths == 10) {
        tenths = 0;
        ++s;
    }
    if (s == 60) {
        s = 0;
        ++m;
    }
    if (m == 60) {
        m = 0;
        ++hh;
    }
    if (hh == 24) {
        hh = 0;
        ++days;
    }
    out.clear();
    char text[64];
    // The days part appears only when nonzero.
    if (days != 0) {
        std::snprintf(text, sizeof text, "%d %s ", static_cast<int>(days), LoadString(IDS_DAYS));
        out += text;
    }
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(hh), static_cast<int>(m), static_cast<int>(s));
    out += text;
    if (!noTenths) {
        std::snprintf(text, sizeof text, ".%d", static_cast<int>(tenths));
        out += text;
    }
}
