// Scalar quantiser tables of the frame energy and the ten reflection coefficients.
// Each table interleaves levels and decision boundaries in ascending order: level j at entry 2j.
#pragma once

#include <array>

namespace qdcodec {

constexpr int kQuantTables = 11; // 0: frame energy, 1..10: k1..k10
constexpr int kQuantLevels[kQuantTables] = {32, 64, 32, 32, 16, 16, 8, 8, 8, 8, 4};
constexpr int kMaxQuantEntries = 2 * 64 - 1;

struct QuantTable {
    int levels = 0;
    std::array<float, kMaxQuantEntries> entries{}; // 2 * levels - 1 used
    int EntryCount() const { return 2 * levels - 1; }
    float Level(int j) const { return entries[2 * j]; }
};

// The frame-energy table, computed in double precision and stored in single precision.
QuantTable BuildEnergyTable();

// Reflection-coefficient table of k1..k10 (t = 1..10); boundaries are the midpoints of the levels.
const QuantTable& ReflectionTable(int t);

} // namespace qdcodec
