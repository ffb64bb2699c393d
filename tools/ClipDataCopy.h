// The data area of one clip written into a new clip: the stored bytes when both store them
// alike, else in playing order through the interleavers, so that the new clip plays as the
// source does.
#pragma once

#include <cstdint>

#include "qdclip/ClipFile.h"

// What CopyClipData answers when it fails: the source (a read or a conversion) or the target (a write).
inline constexpr long long kSourceFailed = -1;
inline constexpr long long kTargetFailed = -2;

// Copies the source's data, from its data start, onto the target's data (the target's header
// written). The bytes written, or one of the failures above.
long long CopyClipData(CClipFile& source, CClipFile& target);
