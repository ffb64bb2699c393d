// Texts read as decimal integers: leading white space skipped, an optional sign, then digits up to the first
// non-digit; no digits read as 0.
#pragma once

#include <cstdint>

// Values beyond the 32-bit range saturate.
std::int32_t ParseDecimalInt(const char* text);
