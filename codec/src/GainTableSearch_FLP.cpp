// The gain table search: every row's score from the nine correlations of the target and the
// filtered vectors.
#include <cmath>
#include <type_traits>

#include "ExcitationLanes_FLP.h"
#include "ExcitationSearch_FLP.h"

namespace qdcodec {
namespace {

constexpr float kStartGainScore = -50.0f;

// The row numbers beside eight lanes of scores V.
template <class V>
using RowsOf = std::conditional_t<std::is_same_v<V, F8>, I8, I4Pair>;

// Where score beats best: best = score, bestRows = rows.
template <class FV, class IV>
[[gnu::always_inline]] inline void KeepBetter(const FV& score, const IV& rows, FV& best, IV& bestRows) {
    const IV better = score > best;
    best = better ? score : best;
    bestRows = better ? rows : bestRows;
}
[[gnu::always_inline]] inline void KeepBetter(const F4Pair& score, const I4Pair& rows, F4Pair& best, I4Pair& bestRows) {
    KeepBetter(score.lo, rows.lo, best.lo, bestRows.lo);
    KeepBetter(score.hi, rows.hi, best.hi, bestRows.hi);
}

template <class V>
[[gnu::always_inline]] inline int GainTableSearch(const GainColumns& table, bool lagPresent, float gb, float g1,
                                                  float g2, const GainCorrelations& r) {
    float terms[kGainTerms] = {gb * r.tb,       g1 * r.t1,      g2 * r.t2,       gb * g1 * r.b1, gb * g2 * r.b2,
                               g1 * g2 * r.x12, gb * gb * r.bb, g1 * g1 * r.x11, g2 * g2 * r.x22};
    if (!lagPresent) terms[0] = terms[3] = terms[4] = terms[6] = 0.0f;

    // Eight rows side by side, each row's score still summed term by term. Each lane keeps the
    // first of its best rows, the lanes then give the best score's first row: the row order's first
    // best, as one row after another would.
    static_assert(kGainRows % kLanes == 0);
    V t[kGainTerms], bestScores;
    for (int i = 0; i < kGainTerms; ++i) Splat(t[i], terms[i]);
    Splat(bestScores, kStartGainScore);
    RowsOf<V> bestRows{}, rows, step;
    constexpr int32_t kFirstRows[kLanes] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::memcpy(&rows, kFirstRows, sizeof rows);
    Splat(step, kLanes);
    for (int row = 0; row < kGainRows; row += kLanes) {
        V score{}, column;
        for (int i = 0; i < kGainTerms; ++i) {
            Load8(column, &table[i][row]);
            score += t[i] * column;
        }
        KeepBetter(score, rows, bestScores, bestRows);
        rows += step;
    }
    int best = bestRows[0];
    float bestScore = bestScores[0];
    for (int j = 1; j < kLanes; ++j) {
        if (bestScores[j] > bestScore || (bestScores[j] == bestScore && bestRows[j] < best)) {
            bestScore = bestScores[j];
            best = bestRows[j];
        }
    }
    return best;
}

template <class V>
[[gnu::always_inline]] inline GainCorrelations Correlations(const float* t, const float* b, const float* x1,
                                                            const float* x2) {
    return {Dot<V>(t, b),   Dot<V>(t, x1), Dot<V>(t, x2),  Dot<V>(b, x1), Dot<V>(b, x2),
            Dot<V>(x1, x2), Dot<V>(b, b),  Dot<V>(x1, x1), Dot<V>(x2, x2)};
}

} // namespace

GainTable BuildGainTable(const float gains[kGainRows][3]) {
    GainTable table{};
    for (int r = 0; r < kGainRows; ++r) {
        const float b = gains[r][0], g1 = gains[r][1], g2 = gains[r][2];
        table[r] = {2.0f * b,        2.0f * g1, 2.0f * g2,  -2.0f * b * g1, -2.0f * b * g2,
                    -2.0f * g1 * g2, -(b * b),  -(g1 * g1), -(g2 * g2)};
    }
    return table;
}

GainColumns ColumnsOf(const GainTable& table) {
    GainColumns columns{};
    for (int r = 0; r < kGainRows; ++r) {
        for (int i = 0; i < kGainTerms; ++i) columns[i][r] = table[r][i];
    }
    return columns;
}

QD_WIDE_LANES GainCorrelations CorrelationsOf(const float* t, const float* b, const float* x1, const float* x2) {
    return QD_LANES(Correlations, t, b, x1, x2);
}

float GainScale(const float* v, float rs) {
    const float energy = Dot<F4Pair>(v, v); // not cloned: the form of every processor
    if (energy <= 1e-10f) return 0.0f;
    return rs / std::sqrt(energy);
}

QD_WIDE_LANES int SearchGainTable(const GainColumns& table, bool lagPresent, float gb, float g1, float g2,
                                  const GainCorrelations& r) {
    return QD_LANES(GainTableSearch, table, lagPresent, gb, g1, g2, r);
}

} // namespace qdcodec
