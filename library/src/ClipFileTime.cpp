// Conversions between tenths of a second, data offsets and samples.
#include "qdclip/ClipFile.h"

#include <cstdint>

namespace {

// Truncation toward zero, kept inside the 32-bit range (a header may state any rate).
std::uint32_t TruncToU32(double value) {
    // NaN and values not above zero give 0.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(value);
}

// A minute has 600 tenths, so 96000 bytes per minute give 160 bytes per tenth.
float BytesPerTenth(std::uint32_t bytesPerMinute) { return static_cast<float>(bytesPerMinute * (1.0 / 600.0)); }

} // namespace

// 16.16 fixed point: the high half is the whole part and the low half the fraction in 65536ths, so
// 0xAC440000 gives 44100.0.
float RateFromFixed(std::uint32_t rate) { return static_cast<float>((rate >> 16) + (rate & 0xFFFF) / 65536.0); }

// A zero rate gives zero; 480000 bytes at 96000 per minute give 3000 tenths.
std::uint32_t CClipFile::ComputeDuration() {
    if (m_bytesPerMinute == 0) return 0;
    return TruncToU32((600.0 / m_bytesPerMinute) * m_dataLength);
}

std::uint32_t CClipFile::BytesToTime(std::uint32_t bytes, std::uint32_t bytesPerMinute) {
    const float b = BytesPerTenth(bytesPerMinute);
    if (b == 0.0f) return 0;
    return TruncToU32(static_cast<float>(bytes / static_cast<double>(b)));
}

// Example: 96000 bytes per minute give 160 per tenth, so 25 tenths give 4000; a granularity of 384
// lowers that to 3840, which is then clamped to the data length, and actualTenths becomes 24.
std::uint32_t CClipFile::TimeToOffset(std::uint32_t bytesPerMinute, std::uint32_t tenths, std::uint32_t& actualTenths) {
    const float b = BytesPerTenth(bytesPerMinute);
    const double u = m_unitBytes;
    double x = tenths * static_cast<double>(b);
    if (u != 0.0) x = (x / u) * u; // no unit size stated: no unit rounding
    std::uint32_t offset = TruncToU32(x);
    if (m_granularity != 0) offset -= offset % m_granularity;
    if (offset > m_dataLength) offset = m_dataLength;
    actualTenths = b == 0.0f ? 0 : TruncToU32(static_cast<float>(offset / static_cast<double>(b)));
    return offset;
}

// 25 tenths at a rate of 44100 give 110250 samples.
std::uint32_t CClipFile::TimeToSamples(std::uint32_t tenths) {
    return TruncToU32(tenths * 0.1 * static_cast<double>(m_rateFloat));
}

// Rounds down to a whole seek unit, then clamps to the data length.
std::uint32_t CClipFile::RoundToSeekUnit(std::uint32_t offset) {
    if (m_seekUnit != 0) offset -= offset % m_seekUnit;
    return offset > m_dataLength ? m_dataLength : offset;
}
