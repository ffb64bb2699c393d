// The 32-bit presence mask of a Decode call: bit i set means frame i is present.
#pragma once

#include <cstdint>

namespace qdcodec {

class CFrameMask {
public:
    static constexpr int kBits = 32;

    explicit constexpr CFrameMask(uint32_t bits) : bits_(bits) {}

    constexpr bool IsSet(int i) const { return (bits_ >> i & 1u) != 0; }

    // Consecutive bits from bit i upwards, not beyond bit 31, that equal bit i.
    constexpr int RunLength(int i) const {
        int n = 1;
        while (i + n < kBits && IsSet(i + n) == IsSet(i)) ++n;
        return n;
    }

private:
    uint32_t bits_;
};

} // namespace qdcodec
