#include "PerceptualQuality.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "PowerSpectrum.h"

namespace qdcodec {
namespace {

constexpr int kFrame = kSpectrumFrame; // 32 ms
constexpr int kHop = 128;
constexpr int kBins = kSpectrumBins;
constexpr double kBinHz = 8000.0 / kFrame;
constexpr int kFirstBin = 3;  // 94 Hz
constexpr int kLastBin = 124; // 3875 Hz
constexpr double kBandBark = 0.5;
constexpr int kMaxBands = 40;

// Listening level: the mean frame power between 300 and 3400 Hz is set to 79 dB SPL; powers below
// are in units of the reference sound pressure squared.
constexpr double kListeningPower = 7.94e7;
constexpr double kLoudnessExponent = 0.23; // Zwicker's law
constexpr double kLoudnessScale = 0.025;   // about 20 sone for a frame of speech at the listening level
constexpr double kGainLow = 3e-4, kGainHigh = 5.0;
constexpr double kGainSmoothing = 0.8;
constexpr int kIntervalFrames = 20;     // 320 ms
constexpr double kMaxLevelGain = 100.0; // 20 dB: the most the decode is raised above the input's level

// Traunmueller's Bark scale.
double Bark(double hz) { return 26.81 * hz / (1960.0 + hz) - 0.53; }

// Terhardt's threshold in quiet, dB SPL.
double ThresholdDb(double hz) {
    const double k = hz / 1000.0;
    return 3.64 * std::pow(k, -0.8) - 6.5 * std::exp(-0.6 * (k - 3.3) * (k - 3.3)) + 1e-3 * k * k * k * k;
}

// A telephone handset's receive path: flat from 500 Hz to 3 kHz with a gentle rise, steep skirts
// below 300 Hz and above 3.4 kHz. dB at frequencies interpolated on a logarithmic axis.
double ReceiveGainDb(double hz) {
    struct Point {
        double hz, db;
    };
    static constexpr Point kPoints[] = {{50, -40},  {100, -28},  {200, -14}, {300, -5},   {400, -1.5},
                                        {500, 0},   {1000, 0},   {2000, 1},  {3000, 1.5}, {3400, -2},
                                        {3600, -8}, {3800, -16}, {4000, -25}};
    if (hz <= kPoints[0].hz) return kPoints[0].db;
    for (size_t i = 1; i < std::size(kPoints); ++i) {
        if (hz <= kPoints[i].hz) {
            const double t = std::log(hz / kPoints[i - 1].hz) / std::log(kPoints[i].hz / kPoints[i - 1].hz);
            return kPoints[i - 1].db + t * (kPoints[i].db - kPoints[i - 1].db);
        }
    }
    return std::end(kPoints)[-1].db;
}

struct Model {
    double receive[kBins]; // power gain
    int bandOfBin[kBins];  // -1 outside the bands
    int bands = 0;
    double width[kMaxBands];     // Bark
    double threshold[kMaxBands]; // power at the threshold in quiet
    double loudness[kMaxBands];  // kLoudnessScale (threshold / 0.5)^exponent
    bool speechBin[kBins];       // 300 to 3400 Hz, for the level

    Model() {
        const double zFirst = Bark(kFirstBin * kBinHz);
        int lastBand = -1;
        double lowHz = 0.0;
        for (int k = 0; k < kBins; ++k) {
            const double hz = k * kBinHz;
            receive[k] = k == 0 ? 0.0 : std::pow(10.0, ReceiveGainDb(hz) / 10.0);
            speechBin[k] = hz >= 300.0 && hz <= 3400.0;
            bandOfBin[k] = -1;
            if (k < kFirstBin || k > kLastBin) continue;
            // A band takes the bins whose centre falls in its half Bark; bands without a bin of
            // their own (at the low end, where bins are wider than half a Bark) join the next.
            const int band = std::min(static_cast<int>((Bark(hz) - zFirst) / kBandBark), kMaxBands - 1);
            if (band != lastBand) {
                if (bands > 0) width[bands - 1] = Bark(hz - kBinHz / 2) - Bark(lowHz);
                lowHz = hz - kBinHz / 2;
                threshold[bands] = std::pow(10.0, ThresholdDb(hz) / 10.0);
                ++bands;
                lastBand = band;
            }
            bandOfBin[k] = bands - 1;
        }
        width[bands - 1] = Bark(kLastBin * kBinHz + kBinHz / 2) - Bark(lowHz);
        for (int b = 0; b < bands; ++b) loudness[b] = kLoudnessScale * std::pow(threshold[b] / 0.5, kLoudnessExponent);
    }
};

const Model& TheModel() {
    static const Model model;
    return model;
}

double Sample(const std::vector<int16_t>& x, long n) {
    return n >= 0 && n < static_cast<long>(x.size()) ? x[static_cast<size_t>(n)] : 0.0;
}

// Normalised correlation of reference[n] with decoded[n + delay].
double Correlation(const std::vector<double>& reference, const std::vector<double>& decoded, long delay) {
    double c = 0.0, e = 0.0;
    for (size_t n = 0; n < reference.size(); ++n) {
        const long j = static_cast<long>(n) + delay;
        if (j < 0 || j >= static_cast<long>(decoded.size())) continue;
        const double y = decoded[static_cast<size_t>(j)];
        c += reference[n] * y;
        e += y * y;
    }
    return e > 0.0 ? c / std::sqrt(e) : -1e300;
}

// The waveform within the handset's band: DC removed, then two second-order high-pass sections at
// 300 Hz and two low-pass sections at 3400 Hz.
std::vector<double> HandsetBand(const std::vector<int16_t>& x) {
    std::vector<double> y(x.begin(), x.end());
    double mean = 0.0;
    for (double v : y) mean += v;
    if (!y.empty()) mean /= static_cast<double>(y.size());
    for (double& v : y) v -= mean;
    auto section = [&y](double hz, bool highPass) {
        const double w = 2.0 * M_PI * hz / 8000.0, c = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1.0 + alpha, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        const double b0 = (highPass ? 1.0 + c : 1.0 - c) / (2.0 * a0), b1 = (highPass ? -2.0 : 2.0) * b0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : y) {
            const double out = b0 * (v + x2) + b1 * x1 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = out;
            v = out;
        }
    };
    section(300.0, true);
    section(300.0, true);
    section(3400.0, false);
    section(3400.0, false);
    return y;
}

// The delay of the largest normalised correlation of the waveforms within the handset's band. The
// band below it carries a voice's fundamental, whose phase a codec's high-pass filter turns by
// much of a period: in the full band the correlation can peak a pitch period away from the delay.
int FindDelay(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int minDelay, int maxDelay) {
    if (minDelay >= maxDelay) return minDelay;
    const std::vector<double> r = HandsetBand(reference), y = HandsetBand(decoded);
    int best = minDelay;
    double bestScore = -1e300;
    for (int d = minDelay; d <= maxDelay; ++d) {
        const double c = Correlation(r, y, d);
        if (c > bestScore) {
            bestScore = c;
            best = d;
        }
    }
    return best;
}

using BandPowers = std::array<double, kMaxBands>;

struct Spectra {
    std::vector<BandPowers> reference, decoded;
    std::vector<double> referenceLevel; // frame power between 300 and 3400 Hz, before scaling
};

// Band powers of both signals at one listening level, through the receive filter.
Spectra BandSpectra(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, int delay) {
    const Model& m = TheModel();
    const std::array<double, kFrame>& window = HannWindow();
    Spectra s;
    const size_t frames = reference.size() >= kFrame ? (reference.size() - kFrame) / kHop + 1 : 0;
    std::vector<std::array<double, kBins>> pr(frames), pd(frames);
    double levelR = 0.0, levelD = 0.0;
    double xr[kFrame], xd[kFrame];
    s.referenceLevel.resize(frames);
    for (size_t t = 0; t < frames; ++t) {
        const long start = static_cast<long>(t * kHop);
        for (int n = 0; n < kFrame; ++n) {
            xr[n] = Sample(reference, start + n) * window[n];
            xd[n] = Sample(decoded, start + n + delay) * window[n];
        }
        PowerSpectrum(xr, pr[t].data());
        PowerSpectrum(xd, pd[t].data());
        double fr = 0.0, fd = 0.0;
        for (int k = 0; k < kBins; ++k) {
            if (!m.speechBin[k]) continue;
            fr += pr[t][k];
            fd += pd[t][k];
        }
        s.referenceLevel[t] = fr;
        levelR += fr;
        levelD += fd;
    }
    const double target = kListeningPower * static_cast<double>(frames);
    const double scaleR = levelR > 0.0 ? target / levelR : 0.0;
    // The listener sets the volume within reason: near-silence decoded from speech stays near-silent
    // rather than being raised to the listening level.
    const double scaleD = levelD > 0.0 ? std::min(target / levelD, scaleR * kMaxLevelGain) : scaleR;
    s.reference.assign(frames, BandPowers{});
    s.decoded.assign(frames, BandPowers{});
    for (size_t t = 0; t < frames; ++t) {
        for (int k = 0; k < kBins; ++k) {
            const int b = m.bandOfBin[k];
            if (b < 0) continue;
            s.reference[t][b] += pr[t][k] * m.receive[k] * scaleR;
            s.decoded[t][b] += pd[t][k] * m.receive[k] * scaleD;
        }
    }
    return s;
}

double Total(const BandPowers& p) {
    double sum = 0.0;
    for (double v : p) sum += v;
    return sum;
}

// The reference takes on the codec's long-term frequency response (within the limit), measured over
// the frames of active speech that the codec passed: a fixed coloration is heard far less than the
// same error varying, but speech that dropped out is no coloration and must not quieten the input.
void CompensateResponse(Spectra& s, double limitDb) {
    const double limit = std::pow(10.0, limitDb / 10.0);
    const Model& m = TheModel();
    double mean = 0.0;
    for (double level : s.referenceLevel) mean += level;
    mean /= static_cast<double>(std::max<size_t>(s.referenceLevel.size(), 1));
    BandPowers sumR{}, sumD{};
    size_t active = 0;
    for (size_t t = 0; t < s.reference.size(); ++t) {
        if (s.referenceLevel[t] < 0.1 * mean || Total(s.decoded[t]) < 0.1 * Total(s.reference[t])) continue;
        ++active;
        for (int b = 0; b < m.bands; ++b) {
            sumR[b] += s.reference[t][b];
            sumD[b] += s.decoded[t][b];
        }
    }
    if (active == 0) return;
    for (int b = 0; b < m.bands; ++b) {
        const double floor = static_cast<double>(active) * m.threshold[b] * 1000.0;
        const double ratio = std::clamp((sumD[b] + floor) / (sumR[b] + floor), 1.0 / limit, limit);
        for (auto& frame : s.reference) frame[b] *= ratio;
    }
}

// Slow gain changes of the decoded speech are followed: each frame's ratio of audible power,
// bounded and smoothed, scales the decoded frame. A frame that the decode left far quieter than the
// input is a dropout or a fade, not a change of gain: it holds the gain, or the good frames after it
// would be raised and counted as added noise.
void CompensateGain(Spectra& s) {
    const Model& m = TheModel();
    double gain = 1.0;
    for (size_t t = 0; t < s.reference.size(); ++t) {
        double audibleR = 0.0, audibleD = 0.0;
        for (int b = 0; b < m.bands; ++b) {
            if (s.reference[t][b] > m.threshold[b]) audibleR += s.reference[t][b];
            if (s.decoded[t][b] > m.threshold[b]) audibleD += s.decoded[t][b];
        }
        const double floor = 1e4; // 40 dB SPL: quiet frames keep their gain
        const double ratio = std::max((audibleR + floor) / (audibleD + floor), kGainLow);
        if (ratio <= kGainHigh) gain = kGainSmoothing * gain + (1.0 - kGainSmoothing) * ratio;
        for (int b = 0; b < m.bands; ++b) s.decoded[t][b] *= gain;
    }
}

double Loudness(double power, int band) {
    const Model& m = TheModel();
    const double n = m.loudness[band] * (std::pow(0.5 + 0.5 * power / m.threshold[band], kLoudnessExponent) - 1.0);
    return std::max(n, 0.0);
}

// The frames a listener judges: from the first to the last of active speech in the input, as the
// silence around an utterance carries no judgement of the speech.
struct Span {
    size_t begin = 0, end = 0;
};

Span SpeechSpan(const std::vector<double>& referenceLevel) {
    double mean = 0.0;
    for (double level : referenceLevel) mean += level;
    mean /= static_cast<double>(std::max<size_t>(referenceLevel.size(), 1));
    Span span{referenceLevel.size(), 0};
    for (size_t t = 0; t < referenceLevel.size(); ++t) {
        if (referenceLevel[t] < 0.1 * mean) continue;
        span.begin = std::min(span.begin, t);
        span.end = t + 1;
    }
    if (span.end == 0) return {0, referenceLevel.size()};
    return span;
}

// Lp norm over split-second intervals (half overlapping) of the span, then the RMS over the intervals.
double Aggregate(const std::vector<double>& all, Span span, double norm) {
    const std::vector<double> d(all.begin() + static_cast<long>(span.begin), all.begin() + static_cast<long>(span.end));
    if (d.empty()) return 0.0;
    const size_t length = std::min<size_t>(kIntervalFrames, d.size());
    double sum = 0.0;
    int intervals = 0;
    for (size_t start = 0;; start += kIntervalFrames / 2) {
        const size_t end = std::min(d.size(), start + length);
        double p = 0.0;
        for (size_t t = end - length; t < end; ++t) p += std::pow(d[t], norm);
        const double interval = std::pow(p / static_cast<double>(length), 1.0 / norm);
        sum += interval * interval;
        ++intervals;
        if (end == d.size()) break;
    }
    return std::sqrt(sum / intervals);
}

} // namespace

// The published mapping of the raw score of a P.862-style model to its listening-quality scale.
double ListeningQuality(double raw) { return 0.999 + 4.0 / (1.0 + std::exp(-1.4945 * raw + 4.6607)); }

PerceptualResult PerceptualQuality(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded,
                                   const PerceptualOptions& options) {
    PerceptualResult result;
    result.delay = FindDelay(reference, decoded, options.minDelay, std::max(options.minDelay, options.maxDelay));
    Spectra s = BandSpectra(reference, decoded, result.delay);
    const PerceptualParameters& p = options.model;
    CompensateResponse(s, p.responseLimitDb);
    CompensateGain(s);

    const Model& m = TheModel();
    const double offset = std::pow(10.0, p.asymmetryOffsetDb / 10.0);
    std::vector<double> symmetric(s.reference.size()), asymmetric(s.reference.size());
    for (size_t t = 0; t < s.reference.size(); ++t) {
        double sym = 0.0, asym = 0.0;
        for (int b = 0; b < m.bands; ++b) {
            const double pr = s.reference[t][b], pd = s.decoded[t][b];
            const double lr = Loudness(pr, b), ld = Loudness(pd, b);
            const double dead = p.deadZone * std::min(lr, ld);
            double d = ld - lr;
            d = d > dead ? d - dead : d < -dead ? d + dead : 0.0;
            sym += m.width[b] * d * d;
            const double floor = offset * m.threshold[b];
            double added = std::pow((pd + floor) / (pr + floor), p.asymmetryExponent);
            if (added < p.asymmetryFloor) added = 0.0;
            asym += m.width[b] * std::fabs(d) * std::min(added, p.asymmetryCeiling);
        }
        symmetric[t] = std::sqrt(sym);
        asymmetric[t] = asym;
    }
    const Span span = SpeechSpan(s.referenceLevel);
    result.symmetric = Aggregate(symmetric, span, p.intervalNorm);
    result.asymmetric = Aggregate(asymmetric, span, p.intervalNorm);
    result.raw = 4.5 - p.symmetricWeight * result.symmetric - p.asymmetricWeight * result.asymmetric;
    result.score = ListeningQuality(result.raw);
    return result;
}

} // namespace qdcodec
