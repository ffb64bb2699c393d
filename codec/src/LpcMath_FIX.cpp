#include "LpcMath_FIX.h"

namespace qdcodec {

void StepUpQ12(const LpcVectorQ12& k_Q12, LpcVectorQ12& a_Q12) {
    LpcVectorQ12 a_Q16{};
    LpcVectorQ12 prev_Q16{};
    for (int i = 1; i <= kLpcOrder; ++i) {
        a_Q16[i - 1] = k_Q12[i - 1] * 16;
        for (int j = 1; j < i; ++j) {
            // Stable k keep |a_Q16| below 2^25, but the product needs more than 32 bits.
            const int64_t product = static_cast<int64_t>(prev_Q16[i - j - 1]) * k_Q12[i - 1];
            a_Q16[j - 1] = Saturate32(prev_Q16[j - 1] + (product >> 12));
        }
        prev_Q16 = a_Q16;
    }
    for (int j = 0; j < kLpcOrder; ++j) a_Q12[j] = a_Q16[j] >> 4;
}

int StepDownQ12(const LpcVectorQ12& c_Q12, LpcVectorQ12& k_Q12) {
    constexpr int64_t kOne_Q12 = 4096;
    LpcVectorQ12 c = c_Q12;
    int unstable = 0;
    for (int m = kLpcOrder; m >= 1; --m) {
        k_Q12[m - 1] = c[m - 1];
        if (c[m - 1] >= kOne_Q12 || c[m - 1] < -kOne_Q12) unstable = 1;
        if (m == 1) break;
        // Exactly +-1 would leave no divisor: the recursion steps just past it.
        int64_t km = c[m - 1];
        if (km == kOne_Q12) km = kOne_Q12 + 1;
        if (km == -kOne_Q12) km = -kOne_Q12 - 1;
        // Past an unstable order the coefficients grow without bound, and even stable ones near
        // +-1 give 1/d up to 2^23: every product is formed in 64 bits and each new coefficient
        // saturated to 32, where a wrap would turn a large value into a small one.
        int64_t d = kOne_Q12 - ((km * km) >> 12);
        if (d == 0) d = 1;
        const int64_t r = 16777216 / d;
        LpcVectorQ12 lower = c;
        for (int j = 1; j < m; ++j) {
            const int64_t diff = c[j - 1] - ((km * c[m - j - 1]) >> 12);
            lower[j - 1] = Saturate32((r * diff) >> 12);
        }
        c = lower;
    }
    return unstable;
}

int64_t SqrtQ(int64_t x, const uint16_t* sqrt_Q10) {
    if (x <= 0) return 0;
    int n = 0;
    while ((x >> n) >= 4096) n += 2;
    return (static_cast<int64_t>(sqrt_Q10[x >> n]) << (n / 2)) * 4;
}

int32_t ResidualEnergyQ(int32_t e, const LpcVectorQ12& k_Q12, const uint16_t* sqrt_Q10) {
    int64_t p = 65536;
    int n = 0;
    for (int32_t k : k_Q12) {
        p = (((16777216 - static_cast<int64_t>(k) * k) >> 12) * p) >> 12;
        if (p <= 0) return 0; // a reflection of -1.0 (never beyond: those sets are unstable)
        while (p < 16384) {
            p <<= 2;
            ++n;
        }
        while (p > 65536) {
            p >>= 2;
            --n;
        }
    }
    const int64_t q = SqrtQ(p, sqrt_Q10);
    if (n + 10 > 0) return Saturate32(((q >> (n + 10)) * e) >> 10);
    return Saturate32(((static_cast<int64_t>(e) * q) << (-10 - n)) >> 10);
}

} // namespace qdcodec
