/*
 * Keeps one process-wide set of tables, created by the first Attach and deleted when Detach brings
 * the count to zero, and uses it to reorder the 72 cells of a block and to put them back.
 * Interleave fills stored cell k from natural cell permutation[k]. DeinterleaveBlock inverts that,
 * but copies only the cells whose stored row is flagged 1. It then fills each run of missing cells
 * from a nearby run of valid cells and clears bit 0 of every field in the copies. Deinterleave
 * applies DeinterleaveBlock to each whole block of a buffer. The per-block flags and scratch
 * fields live in the shared tables, so every caller writes the same memory.
 */
#include "InterleaveEngine.h"

#include <cstring>
#include <new>

#include "CellFields.h"

namespace InterleaveEngine {
namespace {

struct Tables {
    std::uint32_t permutation[kCells];
    // Per-block flags written by DeinterleaveBlock: 1 for a cell taken from a present row.
    std::uint32_t cellValid[kCells];
    std::uint32_t savedValid[kCells];
    std::uint16_t fieldsA[kCellFields];
    std::uint16_t fieldsB[kCellFields];
    // All 1, so a Deinterleave given no row flags treats every row as present.
    std::uint8_t defaultRowFlags[kRows];
};

// One engine for the process, built by the first attach and freed by the last detach.
Tables* g_tables = nullptr;
std::int32_t g_useCount = 0;

std::uint8_t* Cell(std::uint8_t* block, std::uint32_t cell) { return block + cell * kCellBytes; }
const std::uint8_t* Cell(const std::uint8_t* block, std::uint32_t cell) { return block + cell * kCellBytes; }

// Marks a concealed cell: bit 0 of every field is cleared.
void MarkConcealed(std::uint8_t* cell) {
    UnpackCellFields(cell, g_tables->fieldsA);
    for (std::uint16_t& field : g_tables->fieldsA) field = static_cast<std::uint16_t>(field & ~1u);
    PackCellFields(g_tables->fieldsA, cell);
}

bool IsValid(int cell) { return g_tables->savedValid[cell] != 0; }

// The nearest run of valid cells before cell s that holds at least n cells: its last cell, or -1.
int SourceBefore(int s, int n) {
    // Walks runs from right to left. With valid cells 0-4 and 7-8, s = 10 and n = 3, the run 7-8
    // is too short, so the result is 4, the end of run 0-4.
    int end = s - 1;
    while (end >= 0) {
        while (end >= 0 && !IsValid(end)) --end;
        if (end < 0) break;
        int begin = end;
        while (begin > 0 && IsValid(begin - 1)) --begin;
        if (end - begin + 1 >= n) return end;
        end = begin - 1;
    }
    return -1;
}

// The nearest run of valid cells from cell from onward that holds at least n cells: its first cell, or -1.
int SourceAfter(int from, int n) {
    const int cells = static_cast<int>(kCells);
    int begin = from;
    while (begin < cells) {
        while (begin < cells && !IsValid(begin)) ++begin;
        if (begin >= cells) break;
        int end = begin;
        while (end + 1 < cells && IsValid(end + 1)) ++end;
        if (end - begin + 1 >= n) return begin;
        begin = end + 1;
    }
    return -1;
}

void ConcealGap(std::uint8_t* dst, int s, int n) {
    const int before = SourceBefore(s, n);
    const int after = SourceAfter(s + n, n);
    int source = -1;
    if (before >= 0 && after >= 0) {
        // Distances are the cells between the gap and each run's near end, and a tie goes to the
        // run before. For s = 10, n = 2, before = 7 and after = 15, the distances are 2 and 3, so
        // source is 6 and cells 6-7 fill 10-11.
        source = (s - 1 - before) <= (after - (s + n)) ? before - n + 1 : after;
    } else if (before >= 0) {
        source = before - n + 1;
    } else if (after >= 0) {
        source = after;
    }
    if (source >= 0) {
        for (int i = 0; i < n; ++i)
            std::memcpy(Cell(dst, static_cast<std::uint32_t>(s + i)), Cell(dst, static_cast<std::uint32_t>(source + i)),
                        kCellBytes);
    } else {
        // No run long enough: take the valid cells that follow, one by one, wrapping round.
        int next = s + n;
        for (int i = 0; i < n; ++i) {
            // Skips invalid cells for at most kCells tries. DeinterleaveBlock lets at most half
            // the cells be missing, so a valid one is always found.
            for (std::uint32_t tries = 0; tries < kCells && !IsValid(next % static_cast<int>(kCells)); ++tries) ++next;
            next %= static_cast<int>(kCells);
            std::memcpy(Cell(dst, static_cast<std::uint32_t>(s + i)), Cell(dst, static_cast<std::uint32_t>(next)),
                        kCellBytes);
            ++next;
        }
    }
    for (int i = 0; i < n; ++i) MarkConcealed(Cell(dst, static_cast<std::uint32_t>(s + i)));
}

} // namespace

std::uint32_t NaturalCell(std::uint32_t storedCell) {
    // Stored cell 7 is row 1, column 1 of 6 cells per row, so it holds natural cell 12 * 1 + 1 =
    // 13.
    return kStride * (storedCell % kCellsPerRow) + storedCell / kCellsPerRow;
}

int Attach(std::uint16_t* rowBytes, std::uint16_t* rows) {
    if (g_tables == nullptr) {
        g_tables = new (std::nothrow) Tables();
        if (g_tables == nullptr) return -1;
        // Walk 0, 12, ..., 60, then 1, 13, ...: stored cell k holds natural cell 12 (k mod 6) + k div 6.
        std::uint32_t k = 0;
        for (std::uint32_t start = 0; k < kCells; ++start)
            for (std::uint32_t position = start; position < kCells; position += kStride)
                g_tables->permutation[k++] = position;
        // Sets a flag of 1 for each of the 12 rows.
        std::memset(g_tables->defaultRowFlags, 1, kRows);
    }
    ++g_useCount;
    if (rowBytes) *rowBytes = kRowBytes;
    if (rows) *rows = kRows;
    return 0;
}

void Detach() {
    // A Detach with no reference left does nothing.
    if (g_useCount > 0 && --g_useCount == 0) {
        delete g_tables;
        g_tables = nullptr;
    }
}

bool IsSetUp() { return g_tables != nullptr; }

int Interleave(const std::uint8_t* src, std::uint8_t* dst) {
    if (!IsSetUp()) return -1;
    for (std::uint32_t k = 0; k < kCells; ++k)
        std::memcpy(Cell(dst, k), Cell(src, g_tables->permutation[k]), kCellBytes);
    return 0;
}

int DeinterleaveBlock(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* rowFlags) {
    if (!IsSetUp()) return -1;
    std::uint32_t missing = 0;
    for (std::uint32_t k = 0; k < kCells; ++k) {
        const std::uint32_t natural = g_tables->permutation[k];
        // k / kCellsPerRow is the stored row of cell k; only the value 1 counts as present.
        if (rowFlags[k / kCellsPerRow] == 1) {
            std::memcpy(Cell(dst, natural), Cell(src, k), kCellBytes);
            g_tables->cellValid[natural] = 1;
        } else {
            g_tables->cellValid[natural] = 0;
            ++missing;
        }
    }
    // More than 36 missing cells fails the block; the present cells have already been copied into
    // dst.
    if (missing > kCells / 2) return -1;
    if (missing == 0) return 0;

    // Filled cells stay missing in the saved flags, so no later gap copies from them.
    std::memcpy(g_tables->savedValid, g_tables->cellValid, sizeof g_tables->savedValid);
    const int cells = static_cast<int>(kCells);
    for (int s = 0; s < cells;) {
        if (IsValid(s)) {
            ++s;
            continue;
        }
        int n = 1;
        while (s + n < cells && !IsValid(s + n)) ++n;
        ConcealGap(dst, s, n);
        // Cell s + n is valid or past the end, so it is skipped along with the gap.
        s += n + 1;
    }
    return 0;
}

int Deinterleave(const std::uint8_t* src, std::uint16_t length, std::uint8_t* dst, std::uint16_t* outLength,
                 const std::uint8_t* rowFlags) {
    *outLength = 0;
    // If the engine is not set up, the flags stay null, and the check below returns before they
    // are used.
    if (rowFlags == nullptr) rowFlags = IsSetUp() ? g_tables->defaultRowFlags : nullptr;
    // Less than one block yields nothing and succeeds, even before setup.
    if (length < kBlockBytes) return 0;
    if (!IsSetUp()) return -1;
    // The same row flags serve every block. A trailing part shorter than a block is ignored, and a
    // failed block stops the loop with the earlier blocks already in dst.
    for (std::uint32_t done = 0; length - done >= kBlockBytes; done += kBlockBytes) {
        if (DeinterleaveBlock(src + done, dst + done, rowFlags) != 0) return -1;
        *outLength = static_cast<std::uint16_t>(*outLength + kBlockBytes);
    }
    return 0;
}

} // namespace InterleaveEngine
