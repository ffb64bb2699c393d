/*
 * Prints stderr messages for three edit-layer codes, naming the input for short or unreadable
 * input and the output for the data limit; any other code prints nothing and returns false.
 */
#include "DataFailure.h"

#include <cstdio>

#include "edit/EditLayer.h"

bool PrintDataFailure(std::uint16_t code, const char* input, const char* output) {
    switch (code) {
    case EDITERR_SHORTINPUT:
        std::fprintf(stderr, "Input file %s is shorter than its header says.\n", input);
        return true;
    case EDITERR_READINPUT:
        std::fprintf(stderr, "Could not read input file %s.\n", input);
        return true;
    case EDITERR_DATALIMIT:
        std::fprintf(stderr, "Error: Output file %s would pass the format's 4 GiB data limit.\n", output);
        return true;
    default:
        return false;
    }
}
