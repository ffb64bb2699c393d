#include <algorithm>
#include <climits>

#include "panels/ProgressWnd.h"

void CProgressWnd::AddSamples(const std::int16_t* samples, unsigned count, int first, int last) {
    // The last column takes no block of its own, and a panel of fewer than two columns none at all.
    if (!m_created || m_columns.empty() || m_columnCount < 2 || samples == nullptr || count == 0) return;
    first = std::max(first, 0);
    if (first >= m_columnCount - 1) return;
    last = std::min(last, m_columnCount - 1);

    auto store = [this](int column, int low, int high) {
        m_columns[2 * static_cast<std::size_t>(column)] = static_cast<signed char>(low / 256);
        m_columns[2 * static_cast<std::size_t>(column) + 1] = static_cast<signed char>(high / 256);
    };
    int column = first;
    unsigned step = 0;
    int low = INT_MAX;
    int high = INT_MIN;
    if (last > first) {
        // Spread over first + 1 to last, a fresh pair for each column.
        column = first + 1;
        step = count / static_cast<unsigned>(last - first);
    } else {
        // One column: merged with what it holds.
        low = m_columns[2 * static_cast<std::size_t>(first)] * 256;
        high = m_columns[2 * static_cast<std::size_t>(first) + 1] * 256;
    }
    bool folded = false;
    for (unsigned i = 0; i < count; ++i) {
        low = std::min<int>(low, samples[i]);
        high = std::max<int>(high, samples[i]);
        folded = true;
        if (step > 0 && i + 1 >= static_cast<unsigned>(column - first) * step) {
            store(column, low, high);
            low = INT_MAX;
            high = INT_MIN;
            folded = false;
            if (++column > last) return;
        }
    }
    if (!folded) return;
    for (; column <= last; ++column) store(column, low, high);
}
