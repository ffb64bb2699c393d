// The process-wide engine behind every "Int4" interleaver: a fixed permutation of the 72
// cells of a 2736-byte block, and concealment of cells lost with their rows.
#pragma once

#include <cstdint>

namespace InterleaveEngine {

inline constexpr std::uint32_t kBlockBytes = 2736;
inline constexpr std::uint32_t kCellBytes = 38;
inline constexpr std::uint32_t kRowBytes = 228;
inline constexpr std::uint32_t kStride = 12;
inline constexpr std::uint32_t kCells = kBlockBytes / kCellBytes; // 72
inline constexpr std::uint32_t kRows = kBlockBytes / kRowBytes;   // 12
inline constexpr std::uint32_t kCellsPerRow = kRowBytes / kCellBytes;

// 0, or -1 when memory runs out (no reference is then taken).
int Attach(std::uint16_t* rowBytes, std::uint16_t* rows);
void Detach();
bool IsSetUp();
int Interleave(const std::uint8_t* src, std::uint8_t* dst);
int Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst, std::uint16_t* outLength,
                 const std::uint8_t* rowFlags);
int DeinterleaveBlock(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* rowFlags);
// The natural cell that stored cell k holds.
std::uint32_t NaturalCell(std::uint32_t storedCell);

} // namespace InterleaveEngine
