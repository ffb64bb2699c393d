// A whole clip written through the file library's own write sequence, for tests that need real files
// from the library's writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CClipFile;

// Writes data (as stored) into a file whose header values are already set, in the order the encoder
// uses: file start, data chunk (version 4), header, data in pieces of at most piece bytes, then the
// library's finishing call (chunk end, data length, chunk table, the header again). Fails the test
// (fatally) at the first step that fails; callers wrap it in ASSERT_NO_FATAL_FAILURE.
void WriteWholeClip(CClipFile& file, const std::vector<std::uint8_t>& data, std::size_t piece = SIZE_MAX);
