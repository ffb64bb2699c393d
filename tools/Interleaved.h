// Whether a clip stores its data in interleaved blocks: only version 4 does, and only
// with its interleaved flag set.
#pragma once

#include <cstdint>

#include "qdclip/ClipFile.h"

inline bool IsInterleaved(CClipFile& file) {
    std::uint16_t units = 0, unitBytes = 0;
    std::uint8_t interleaved = 0;
    file.GetInterleaveParams(units, unitBytes, interleaved);
    return file.GetVersion() == 4 && interleaved != 0;
}
