// The messages qdpaste and qdcut give alike for a copy that ran out of input or of room in the format.
#pragma once

#include <cstdint>

// Prints the message for the edit layer's code, naming the input or the output it concerns; false for a code
// that is none of these (the caller has its own message for it).
bool PrintDataFailure(std::uint16_t code, const char* input, const char* output);
