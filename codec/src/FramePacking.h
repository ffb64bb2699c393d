// Conversion between the 27-entry parameter list and the 20-byte coded frame.
#pragma once

#include <cstdint>

#include "CodecParams.h"

namespace qdcodec {

// I: params, each index within its field width. O: frame[20], bit 159 written as 0.
void PackFrame(const CodecParams& params, uint8_t* frame);

// I: frame[20] (bit 159 ignored). O: params.
void UnpackFrame(const uint8_t* frame, CodecParams& params);

} // namespace qdcodec
