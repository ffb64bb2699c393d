/*
 * Moves 32 field values into and out of a 38-byte cell: fields alternate 9 and 10 bits wide, laid
 * end to end from cell bit 0, where cell bit n is bit n%8 of byte n/8.
 */
#include "CellFields.h"

#include <cstring>

namespace {

constexpr int kCellBits = 304;

int FieldWidth(int field) { return field % 2 == 0 ? 9 : 10; }
// Each 9+10 pair spans 19 bits, so field 5 starts at 19*2+9 = 47 and covers bits 47..56.
int FieldStart(int field) { return 19 * (field / 2) + 9 * (field % 2); }

} // namespace

void UnpackCellFields(const std::uint8_t* cell, std::uint16_t* fields) {
    for (int f = 0; f < kCellFields; ++f) {
        std::uint16_t value = 0;
        const int start = FieldStart(f);
        for (int b = 0; b < FieldWidth(f); ++b) {
            const int n = start + b;
            if ((cell[n / 8] >> (n % 8)) & 1) value = static_cast<std::uint16_t>(value | (1u << b));
        }
        fields[f] = value;
    }
}

void PackCellFields(const std::uint16_t* fields, std::uint8_t* cell) {
    // All 38 bytes are cleared first because only set bits are ORed in; value bits above a field's
    // width are dropped.
    std::memset(cell, 0, kCellBits / 8);
    for (int f = 0; f < kCellFields; ++f) {
        const int start = FieldStart(f);
        for (int b = 0; b < FieldWidth(f); ++b) {
            const int n = start + b;
            if ((fields[f] >> b) & 1) cell[n / 8] = static_cast<std::uint8_t>(cell[n / 8] | (1u << (n % 8)));
        }
    }
}
