// Result codes of the compressed audio file library.
#pragma once

#include <cstdint>

using ClipError = std::uint16_t;

inline constexpr ClipError CLIPERR_NONE = 0;
inline constexpr ClipError CLIPERR_NOMEMORY = 2;
inline constexpr ClipError CLIPERR_UNSUPPORTED = 9;
inline constexpr ClipError CLIPERR_IO = 11;
inline constexpr ClipError CLIPERR_BADVERSION = 12;
inline constexpr ClipError CLIPERR_BADREVISION = 13;
inline constexpr ClipError CLIPERR_OPEN = 14;
inline constexpr ClipError CLIPERR_NOCHUNK = 16;
inline constexpr ClipError CLIPERR_NOINTERLEAVER = 17;
inline constexpr ClipError CLIPERR_END = 0xFFFF;

// The text of a code, for messages; "Unknown error" for a code the library does not give.
const char* ClipErrorText(ClipError code);

// Last code of the openers and of every interleaver set-up (SetInterleaver, a version-4 header read);
// process-wide, one thread.
extern ClipError g_clipLastError;

// Header flag bits.
inline constexpr std::uint8_t CLIPFLAG_SELECTIVE_RECORD = 1;
inline constexpr std::uint8_t CLIPFLAG_VELLUTO = 2;
