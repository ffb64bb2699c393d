// Build-time writer of the decoder's integer tables: qd_decoder_tables <output.cpp>
#include <cstdio>
#include <fstream>
#include <memory>

#include "DecoderTableDerivation.h"
#include "ExcitationTables.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qd_decoder_tables <output.cpp>\n");
        return 2;
    }
    auto tables = std::make_unique<qdcodec::DecoderTables>();
    qdcodec::DeriveDecoderTables(qdcodec::kTrainedTables, *tables);
    // The decoder shifts by exponent + 1 and needs mantissas in range: refuse tables it cannot use.
    for (int r = 0; r < qdcodec::kGainRows; ++r) {
        for (int i = 0; i < 3; ++i) {
            const int e = tables->gainExponent[r][i];
            if (e < 0 || e > 30 || tables->gainMantissa[r][i] == 0) {
                std::fprintf(stderr, "qd_decoder_tables: gain row %d term %d not representable\n", r, i);
                return 1;
            }
        }
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << qdcodec::WriteDecoderTablesSource(*tables, "qd_decoder_tables (codec/tools/MakeDecoderTables.cpp)");
    return out ? 0 : 1;
}
