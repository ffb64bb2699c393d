/*
 * Reads a table set back from C++ source: it finds the kTrainedTables initialiser, drops line
 * comments from its first brace onward, and collects every number left into the basis values
 * followed by the gain rows. A file with any other count of numbers is rejected with a message.
 */
#include "TablesSource.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace qdcodec {

bool ReadTablesSource(const std::string& path, ExcitationTables& tables, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string source = text.str();
    const size_t start = source.find("kTrainedTables");
    if (start == std::string::npos) {
        error = path + ": no kTrainedTables";
        return false;
    }
    // Comments would hold numbers of their own.
    std::string body;
    // Skipping from "//" lands on the newline, which is still copied, so the numbers on either
    // side of a comment stay apart.
    for (size_t i = source.find('{', start); i < source.size(); ++i) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        }
        body += source[i];
    }
    std::vector<float> values;
    const char* p = body.c_str();
    while (*p) {
        if ((*p >= '0' && *p <= '9') || *p == '-' || *p == '.') {
            char* end = nullptr;
            const float v = std::strtof(p, &end);
            // A lone '-' or '.' that starts no number is stepped over one character at a time.
            if (end == p) {
                ++p;
                continue;
            }
            values.push_back(v);
            p = end;
        } else {
            ++p;
        }
    }
    constexpr size_t kBasisValues = 2 * kBasisVectors * kSubframeSamples;
    if (values.size() != kBasisValues + kGainRows * 3) {
        error = path + ": " + std::to_string(values.size()) + " values, not " +
                std::to_string(kBasisValues + kGainRows * 3);
        return false;
    }
    size_t i = 0;
    // The numbers must appear in this order: book by book, vector by vector, sample by sample,
    // then the gains row by row.
    for (auto& book : tables.basis) {
        for (auto& vector : book) {
            for (float& v : vector) v = values[i++];
        }
    }
    for (auto& row : tables.gains) {
        for (float& g : row) g = values[i++];
    }
    return true;
}

} // namespace qdcodec
