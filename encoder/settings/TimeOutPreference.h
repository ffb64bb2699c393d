// The "TimeOut" preference: how long a stopped run may take to end before the user is asked, in ms.
#pragma once

#include <cstdint>

class CSettings;

inline constexpr std::uint32_t kDefaultStopTimeout = 3000;

// Read as text (a 9-byte read) with decimal-integer rules; 3000 when absent, and when the value taken as
// unsigned is below 100 or above 300000.
std::uint32_t ReadTimeOutPreference(CSettings& settings);
