/*
 * Finds each frame's quantized 10th-order LPC set and the four subframe filters the encoder uses.
 * AnalyzeLpcFlat windows 170 samples and builds their covariances. It then runs a lattice
 * recursion that quantizes one reflection coefficient per stage, appending the energy index and
 * then ten reflection indexes. AnalyzeFrame converts the set to direct form, widens its bandwidth
 * and interpolates from the previous frame's set. The two sets alternate in sets_, so EndFrame
 * must be called after each frame to make the new set the previous one.
 */
#include "LpcAnalysis_FLP.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>

namespace qdcodec {
namespace {

constexpr float kBandwidthFactor = 0.8f;
constexpr int kWindowLength = 170;
constexpr int kWindowStart = 55; // the 160 new samples and the 10 before them

// The lag window exp(-3.5594e-4 d^2), a Gaussian and so a positive definite sequence: the windowed
// covariances of a positive definite matrix stay positive definite. Its values rounded to six
// decimals are not, and strongly low-pass frames then turned indefinite.
using LagWindow = std::array<double, kLpcOrder + 1>;
const LagWindow& TheLagWindow() {
    static const LagWindow window = [] {
        LagWindow w{};
        for (int d = 0; d <= kLpcOrder; ++d) w[d] = std::exp(-3.5594e-4 * d * d);
        return w;
    }();
    return window;
}

using Matrix = std::array<std::array<float, kLpcOrder>, kLpcOrder>;

} // namespace

float QuantizeScalar(float value, const QuantTable& table, int& index) {
    int low = 0;
    int high = table.levels - 1;
    // Finds the highest level whose lower boundary is at or below value, so a value exactly on a
    // boundary takes the upper level. mid rounds up so that the search still moves when low = high
    // - 1. With 4 levels, entries[3] is tested first, then entries[5] or entries[1].
    while (low < high) {
        const int mid = (low + high + 1) / 2; // boundary (mid-1)/mid sits at entry 2*mid-1
        if (value >= table.entries[2 * mid - 1]) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    index = low;
    return table.Level(low);
}

// Stage i sets a[i-1] = k[i-1] and updates the lower coefficients from the previous stage. For
// example, k = {0.5, 0.2, 0, ...} gives a[0] = 0.5 + 0.2 * 0.5 = 0.6 and a[1] = 0.2.
void StepUpLpc(const LpcVector& k, LpcVector& a) {
    LpcVector prev{};
    for (int i = 1; i <= kLpcOrder; ++i) {
        a[i - 1] = k[i - 1];
        for (int j = 1; j < i; ++j) {
            a[j - 1] = prev[j - 1] + k[i - 1] * prev[i - j - 1];
        }
        prev = a;
    }
}

// Reverses StepUpLpc. It returns 1 as soon as a coefficient reaches magnitude 1, with k filled
// only from the top stage down to that one; otherwise it returns 0.
int StepDownLpc(const LpcVector& aIn, LpcVector& k) {
    LpcVector a = aIn;
    for (int m = kLpcOrder; m >= 1; --m) {
        const float km = a[m - 1];
        k[m - 1] = km;
        if (km >= 1.0f || km <= -1.0f) return 1;
        if (m >= 2) {
            const double divisor = 1.0 / (1.0 - static_cast<double>(km) * km);
            // Working on a copy keeps a[m-j-1] at its old value while the symmetric pairs are
            // updated.
            LpcVector lower = a;
            for (int j = 1; j < m; ++j) {
                lower[j - 1] = static_cast<float>((a[j - 1] - km * a[m - j - 1]) * divisor);
            }
            a = lower;
        }
    }
    return 0;
}

// For example, a[0] is scaled by 0.8, a[1] by 0.64 and a[9] by about 0.107.
void ExpandBandwidth(const LpcVector& a, LpcVector& aw) {
    float power = 1.0f;
    for (int i = 0; i < kLpcOrder; ++i) {
        power *= kBandwidthFactor;
        aw[i] = a[i] * power;
    }
}

// Example: e = 100 with only k[0] = 0.6 nonzero gives 100 * sqrt(0.64) = 80.
float ResidualEnergy(float e, const LpcVector& k) {
    double product = 1.0;
    for (float ki : k) product *= 1.0 - static_cast<double>(ki) * ki;
    return e * std::sqrt(static_cast<float>(product));
}

// Subframes 0 to 2 mix p and q with weights 0.75, 0.5 and 0.25 on p, for a and aw alike, while
// subframe 3 is q itself. Their energies are p's, the geometric mean of the two, and q's; with an
// all-zero p the first two energies are 0.
void InterpolateLpc(const LpcSet& p, const LpcSet& q, SubframeFilters& out) {
    struct Row {
        float wp;
        float energy;
        const LpcSet* fallback;
    };
    const LpcSet* larger = q.energy > p.energy ? &q : &p;
    const Row rows[3] = {
        {0.75f, p.energy, &p},
        {0.5f, std::sqrt(p.energy * q.energy), larger},
        {0.25f, q.energy, &q},
    };
    for (int s = 0; s < 3; ++s) {
        SubframeFilter& f = out[s];
        const float wp = rows[s].wp;
        const float wq = 1.0f - wp;
        for (int i = 0; i < kLpcOrder; ++i) {
            f.a[i] = wp * p.a[i] + wq * q.a[i];
            f.aw[i] = wp * p.aw[i] + wq * q.aw[i];
        }
        LpcVector k;
        // A mix of two direct-form filters can be unstable, and step-down detects that. The
        // subframe then takes p, the larger-energy set or q whole, but keeps its own row's energy.
        if (StepDownLpc(f.a, k)) {
            f.a = rows[s].fallback->a;
            f.aw = rows[s].fallback->aw;
            f.rs = ResidualEnergy(rows[s].energy, rows[s].fallback->k);
        } else {
            f.rs = ResidualEnergy(rows[s].energy, k);
        }
    }
    out[3].a = q.a;
    out[3].aw = q.aw;
    out[3].rs = ResidualEnergy(q.energy, q.k);
}

void LpcAnalyzer::Init() {
    energyTable_ = BuildEnergyTable();
    for (int n = 0; n < kWindowLength; ++n) {
        // A 170-point Hamming window, 0.08 at both ends and near 1 in the middle, rounded to six
        // decimals.
        const double w = 0.54 - 0.46 * std::cos(2.0 * M_PI * n / 169.0);
        window_[n] = static_cast<float>(std::round(w * 1e6) / 1e6);
    }
    sets_ = {};
    previous_ = 0;
    frameNumber_ = 0;
}

void LpcAnalyzer::AnalyzeLpcFlat(const float* buffer, ParamWriter& params, LpcSet& set) {
    ++frameNumber_;
    float x[kWindowLength];
    for (int n = 0; n < kWindowLength; ++n) x[n] = buffer[kWindowStart + n] * window_[n];

    // Covariances phi(i, k), 0 <= i <= k <= 10.
    double phi[kLpcOrder + 1][kLpcOrder + 1];
    // The eleven sums advance together, each still in time order, so they need not wait in turn.
    double sum[kLpcOrder + 1] = {};
    // After this loop, sum[k] is phi(0, k), the sum over n = 10 to 169 of x[n] x[n-k].
    for (int n = kLpcOrder; n < kWindowLength; ++n) {
        const double xn = x[n];
        for (int k = 0; k <= kLpcOrder; ++k) sum[k] += xn * x[n - k];
    }
    for (int k = 0; k <= kLpcOrder; ++k) phi[0][k] = sum[k];
    // phi(i+1, k+1) is phi(i, k) with the sum slid back one sample: it gains the product x[9-i]
    // x[9-k] and loses x[169-i] x[169-k]. Only i <= k is filled, and covariance mirrors the rest.
    for (int i = 0; i < kLpcOrder; ++i) {
        for (int k = i; k < kLpcOrder; ++k) {
            phi[i + 1][k + 1] =
                phi[i][k] + static_cast<double>(x[9 - i]) * x[9 - k] - static_cast<double>(x[169 - i]) * x[169 - k];
        }
    }
    auto covariance = [&](int i, int k) { return i <= k ? phi[i][k] : phi[k][i]; };

    // Example: phi(0,0) + phi(10,10) = 800 gives sqrt(40 * 800 / 320) = 10.
    const double r0 = std::sqrt(40.0 * (phi[0][0] + phi[kLpcOrder][kLpcOrder]) / (2.0 * kFrameSamples));
    int index = 0;
    // Kept so that a frame with no energy at some stage can overwrite the energy index already
    // appended.
    const int energyPosition = params.count;
    set.energy = QuantizeScalar(static_cast<float>(r0), energyTable_, index);
    params.Append(index);

    // Two generations of the three matrices; each stage writes the next from the current one,
    // and stage j only reads and writes the leading (11 - j) x (11 - j) block.
    Matrix stage[2][3];
    const LagWindow& lagWindow = TheLagWindow();
    Matrix* cur = stage[0];
    Matrix* next = stage[1];
    for (int i = 0; i < kLpcOrder; ++i) {
        for (int k = 0; k < kLpcOrder; ++k) {
            const int d = k > i ? k - i : i - k;
            const int dc = k + 1 > i ? k + 1 - i : i - k - 1;
            // cur[0] holds phi(i, k), cur[1] the same shifted by one sample, and cur[2] the cross
            // terms phi(i, k+1). Each is scaled by the lag window at its own lag distance.
            cur[0][i][k] = static_cast<float>(covariance(i, k) * lagWindow[d]);
            cur[1][i][k] = static_cast<float>(covariance(i + 1, k + 1) * lagWindow[d]);
            cur[2][i][k] = static_cast<float>(covariance(i, k + 1) * lagWindow[dc]);
        }
    }

    // Levels nearest 0.0 for stage j and every later one.
    auto fillFromZero = [&](int j) {
        for (; j <= kLpcOrder; ++j) {
            set.k[j - 1] = QuantizeScalar(0.0f, ReflectionTable(j), index);
            params.Append(index);
        }
    };

    for (int j = 1; j <= kLpcOrder; ++j) {
        const int m = kLpcOrder - j;
        const Matrix& f = cur[0];
        const Matrix& b = cur[1];
        const Matrix& c = cur[2];
        const float den = f[0][0] + b[0][0] + f[m][m] + b[m][m];
        // When den is zero, no energy reaches this stage. The frame then codes the energy level
        // nearest zero and the zero-nearest reflection levels.
        if (den == 0.0f) {
            set.energy = QuantizeScalar(0.0f, energyTable_, index);
            params.params[energyPosition] = static_cast<uint16_t>(index);
            fillFromZero(j);
            return;
        }
        const float num = -2.0f * (c[0][0] + c[m][m]);
        // |num| >= den would give |k| >= 1, an unstable filter. The remaining stages get
        // zero-nearest levels, and the energy already coded is kept.
        if (std::fabs(num) >= den) {
            fillFromZero(j);
            std::fprintf(stderr, "WARNING FROM FLATV: k's unstable in frame %d\n", frameNumber_);
            return;
        }
        const float kj = QuantizeScalar(num / den, ReflectionTable(j), index);
        set.k[j - 1] = kj;
        params.Append(index);
        if (j == kLpcOrder) break;

        Matrix& f2 = next[0];
        Matrix& b2 = next[1];
        Matrix& c2 = next[2];
        // The recursion uses the quantized kj, so each later stage is fitted to the already
        // quantized earlier ones.
        const float kk = kj * kj;
        for (int i = 0; i < m; ++i) {
            // f2 and b2 are symmetric, so only k >= i is computed and then mirrored; c2 is not
            // symmetric and is filled in full.
            for (int k = i; k < m; ++k) {
                f2[i][k] = f[i][k] + kj * (c[i][k] + c[k][i]) + kk * b[i][k];
                b2[i][k] = b[i + 1][k + 1] + kj * (c[i + 1][k + 1] + c[k + 1][i + 1]) + kk * f[i + 1][k + 1];
                f2[k][i] = f2[i][k];
                b2[k][i] = b2[i][k];
            }
            for (int k = 0; k < m; ++k) {
                c2[i][k] = c[i][k + 1] + kj * (b[i][k + 1] + f[i][k + 1]) + kk * c[k + 1][i];
            }
        }
        std::swap(cur, next);
    }
}

void LpcAnalyzer::AnalyzeFrame(const float* buffer, ParamWriter& params, SubframeFilters& subframes) {
    // Writing the slot other than previous_ leaves the previous frame's set intact for
    // InterpolateLpc. On the first frame after Init, that set is all zeros.
    LpcSet& current = sets_[1 - previous_];
    AnalyzeLpcFlat(buffer, params, current);
    StepUpLpc(current.k, current.a);
    ExpandBandwidth(current.a, current.aw);
    InterpolateLpc(sets_[previous_], current, subframes);
}

// Must follow each AnalyzeFrame. Without it, the next frame overwrites the same slot and
// interpolates against a set two frames old.
void LpcAnalyzer::EndFrame() { previous_ = 1 - previous_; }

} // namespace qdcodec
