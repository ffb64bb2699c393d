// Durations as "[N days ]HH:MM:SS[.t]" from hundredths of a second.
#pragma once

#include <cstdint>
#include <string>

#include "plat/types.h"

// Rounded half up to tenths, with the carries through seconds, minutes, hours and days; the carry applies
// also when the tenths are not shown. A negative duration shows as 0.
void FormatTime(std::int32_t hundredths, std::string& out, plat::BOOL noTenths);
