// The gain triples: generalised Lloyd iterations over the gain terms of a pass, each subframe to the
// row the encoder's gain search would choose, each row to the weighted-error minimum of its subframes.
#include "Training.h"

namespace qdcodec::training {
namespace {

// Score of a row as the encoder's gain search forms it.
float RowScore(const GainRow& row, const std::array<float, kGainTerms>& terms) {
    float score = 0.0f;
    for (int i = 0; i < kGainTerms; ++i) score += terms[i] * row[i];
    return score;
}

int NearestRow(const GainTable& table, const std::array<float, kGainTerms>& terms, float& bestScore) {
    int best = 0;
    bestScore = -50.0f;
    for (int r = 0; r < kGainRows; ++r) {
        const float s = RowScore(table[r], terms);
        if (s > bestScore) {
            bestScore = s;
            best = r;
        }
    }
    return best;
}

// The subframes that chose one row: their weighted correlations and scores.
struct Cell {
    double c[3] = {};
    double r[3][3] = {};
    long count = 0;
    double score = 0.0;
};

// Each subframe of the pass to its nearest row, the files split among the threads in fixed parts;
// totalScore the sum of the subframes' scores, summed thread by thread and row by row.
std::vector<Cell> AssignToRows(const PassStats& stats, const GainTable& table, int threads, double& totalScore) {
    const auto& terms = stats.GainTerms();
    const auto& weights = stats.Weights();
    std::vector<std::vector<Cell>> cells(threads, std::vector<Cell>(kGainRows));
    std::vector<std::thread> pool;
    const size_t chunk = (terms.size() + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            const size_t begin = std::min(terms.size(), t * chunk);
            const size_t end = std::min(terms.size(), begin + chunk);
            for (size_t i = begin; i < end; ++i) {
                const auto& tr = terms[i];
                const double w = weights[i];
                float score;
                const int row = NearestRow(table, tr, score);
                Cell& cell = cells[t][row];
                cell.c[0] += w * tr[0];
                cell.c[1] += w * tr[1];
                cell.c[2] += w * tr[2];
                cell.r[0][0] += w * tr[6];
                cell.r[1][1] += w * tr[7];
                cell.r[2][2] += w * tr[8];
                cell.r[0][1] += w * tr[3];
                cell.r[0][2] += w * tr[4];
                cell.r[1][2] += w * tr[5];
                ++cell.count;
                cell.score += score;
            }
        });
    }
    for (auto& th : pool) th.join();

    std::vector<Cell> sum(kGainRows);
    totalScore = 0.0;
    for (int t = 0; t < threads; ++t) {
        for (int r = 0; r < kGainRows; ++r) {
            for (int i = 0; i < 3; ++i) {
                sum[r].c[i] += cells[t][r].c[i];
                for (int j = 0; j < 3; ++j) sum[r].r[i][j] += cells[t][r].r[i][j];
            }
            sum[r].count += cells[t][r].count;
            sum[r].score += cells[t][r].score;
            totalScore += cells[t][r].score;
        }
    }
    return sum;
}

// The gains that minimise the cell's weighted error; without pitch in its subframes, the two code
// gains alone. The row stays as it is when the system has no solution.
void MoveToCentroid(const Cell& cell, float gains[3]) {
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = i; j < 3; ++j) a[i][j] = a[j][i] = cell.r[i][j];
    }
    const bool withPitch = a[0][0] > 1e-12 * (a[1][1] + a[2][2]);
    const int first = withPitch ? 0 : 1;
    const int n = 3 - first;
    std::vector<double> m(static_cast<size_t>(n) * n), b(n);
    for (int i = 0; i < n; ++i) {
        b[i] = cell.c[first + i];
        for (int j = 0; j < n; ++j) m[i * n + j] = a[first + i][first + j];
        m[i * n + i] *= 1.0 + 1e-9;
    }
    if (!SolveSpd(m, b, n)) return;
    for (int i = 0; i < n; ++i) {
        double g = b[i];
        if (std::fabs(g) < 1e-3) g = 1e-3; // keep every term representable
        gains[first + i] = static_cast<float>(std::min(g, 8.0));
    }
}

} // namespace

double TrainGains(const PassStats& stats, float gains[kGainRows][3], int iterations, int threads, Random& rng) {
    double meanScore = 0.0;
    for (int it = 0; it < iterations; ++it) {
        double totalScore = 0.0;
        const std::vector<Cell> cells = AssignToRows(stats, BuildGainTable(gains), threads, totalScore);
        meanScore = totalScore / static_cast<double>(std::max<size_t>(stats.GainTerms().size(), 1));

        int largest = 0;
        for (int r = 0; r < kGainRows; ++r) {
            if (cells[r].count > cells[largest].count) largest = r;
        }
        // In row order: a row that restarts takes the busiest row as this iteration has left it.
        for (int r = 0; r < kGainRows; ++r) {
            if (cells[r].count == 0) {
                // An unused row restarts near the busiest one.
                for (int i = 0; i < 3; ++i) {
                    gains[r][i] = static_cast<float>(gains[largest][i] * (1.0 + 0.2 * (rng.Uniform() - 0.5)));
                }
                continue;
            }
            MoveToCentroid(cells[r], gains[r]);
        }
    }
    return meanScore;
}

void SortGainRows(float gains[kGainRows][3]) {
    std::vector<std::array<float, 3>> rows(kGainRows);
    for (int r = 0; r < kGainRows; ++r) rows[r] = {gains[r][0], gains[r][1], gains[r][2]};
    std::stable_sort(rows.begin(), rows.end(), [](const auto& x, const auto& y) {
        return x[0] * x[0] + x[1] * x[1] + x[2] * x[2] < y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
    });
    for (int r = 0; r < kGainRows; ++r) {
        for (int i = 0; i < 3; ++i) gains[r][i] = rows[r][i];
    }
}

} // namespace qdcodec::training
