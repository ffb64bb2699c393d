// Synthetic test signals: tones, chirps, noise bursts and vowel-like pulse trains through formant
// resonators.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace qdcodec::test {

// Clamps before rounding, so an out-of-range value such as 40000.0 becomes 32767 rather than
// overflowing the cast; std::lrint then rounds to the nearest integer.
inline int16_t Clip16(double v) { return static_cast<int16_t>(std::lrint(std::fmax(-32768.0, std::fmin(32767.0, v)))); }

inline std::vector<int16_t> Tone(double hz, double amplitude, int samples, int rate = 8000) {
    std::vector<int16_t> out(samples);
    // The phase is computed afresh from n. For 440 Hz at 11025 Hz each sample advances about
    // 0.2507 rad.
    for (int n = 0; n < samples; ++n) out[n] = Clip16(amplitude * std::sin(2.0 * M_PI * hz * n / rate));
    return out;
}

inline std::vector<int16_t> Chirp(double fromHz, double toHz, double amplitude, int samples, int rate = 8000) {
    std::vector<int16_t> out(samples);
    double phase = 0.0;
    for (int n = 0; n < samples; ++n) {
        // The frequency moves linearly from fromHz and stops one step short of toHz at the last
        // sample.
        const double hz = fromHz + (toHz - fromHz) * n / samples;
        // The phase accumulates the instantaneous frequency instead of being computed from n, so
        // the sine never jumps as the frequency changes.
        phase += 2.0 * M_PI * hz / rate;
        out[n] = Clip16(amplitude * std::sin(phase));
    }
    return out;
}

inline std::vector<int16_t> NoiseBursts(double amplitude, int samples, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<int16_t> out(samples);
    for (int n = 0; n < samples; ++n) {
        // Samples 0 to 799 are noise and 800 to 1599 are zero. The generator is drawn only on
        // noisy samples, so the same seed always gives the same bursts.
        const bool on = (n / 800) % 2 == 0; // 100 ms on, 100 ms off
        out[n] = on ? Clip16(amplitude * u(rng)) : 0;
    }
    return out;
}

// A vowel: a glottal pulse train at f0 through three second-order formant resonators.
inline std::vector<int16_t> Vowel(double f0, const double (&formants)[3], double peak, int samples, int rate = 8000) {
    std::vector<double> x(samples, 0.0);
    // The period is truncated: 110 Hz at 8000 Hz gives 72 samples, so the pulses actually repeat
    // at about 111.1 Hz.
    const int period = static_cast<int>(rate / f0);
    // Integer arithmetic: 20 samples at 8000 Hz, and 55 at 22050 Hz.
    const int pulse = 20 * rate / 8000; // 2.5 ms
    for (int n = 0; n < samples; n += period) {
        // Each pulse is a half sine, from 0 up to 1 and back. A pulse that would run past the end
        // is cut off.
        for (int k = 0; k < pulse && n + k < samples; ++k) x[n + k] = std::sin(M_PI * k / pulse); // rounded pulse
    }
    for (double f : formants) {
        // The pole radius is exp(-pi*bandwidth/rate). At 8000 Hz that is about 0.954.
        const double r = std::exp(-M_PI * 120.0 / rate); // 120 Hz bandwidth
        // A two-pole resonator with poles at r*e^(±i*theta), where theta = 2*pi*f/rate. The three
        // formants are applied in series, each one overwriting x.
        const double c1 = 2.0 * r * std::cos(2.0 * M_PI * f / rate), c2 = -r * r;
        double y1 = 0.0, y2 = 0.0;
        for (int n = 0; n < samples; ++n) {
            const double y = x[n] + c1 * y1 + c2 * y2;
            y2 = y1;
            y1 = y;
            x[n] = y;
        }
    }
    // Starting at 1e-9 keeps the division defined for an all-zero signal. The scaling then makes
    // the largest magnitude equal peak.
    double maxAbs = 1e-9;
    for (double v : x) maxAbs = std::fmax(maxAbs, std::fabs(v));
    std::vector<int16_t> out(samples);
    for (int n = 0; n < samples; ++n) out[n] = Clip16(x[n] * peak / maxAbs);
    return out;
}

// /a/, /i/, /u/ at 110 Hz and 220 Hz, 0.5 s each.
inline std::vector<int16_t> VowelSequence(int rate = 8000) {
    const double a[3] = {730, 1090, 2440}, i[3] = {270, 2290, 3010}, u[3] = {300, 870, 2240};
    std::vector<int16_t> out;
    for (double f0 : {110.0, 220.0}) {
        for (const auto* f : {&a, &i, &u}) {
            // Each segment is rate/2 samples and is normalised separately to peak at 12000. Six
            // segments make 3 s, or 24000 samples at 8000 Hz.
            const auto v = Vowel(f0, *f, 12000.0, rate / 2, rate);
            out.insert(out.end(), v.begin(), v.end());
        }
    }
    return out;
}

} // namespace qdcodec::test
