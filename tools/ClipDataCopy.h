// The data area of one clip written into a new clip: the stored bytes when both store them
// alike, else in playing order through the interleavers, so that the new clip plays as the
// source does.
#pragma once

#include <cstdint>

#include "qdclip/ClipFile.h"

// Copies the source's data, from its data start, onto the target's data (the target's header
// written). The bytes written, or -1 when a read, a conversion or a write failed.
long long CopyClipData(CClipFile& source, CClipFile& target);
