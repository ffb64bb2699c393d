/*
 * Builds the part of the help text that lists the batch settings keys, from a table giving each
 * key, its kind and default, and its effect.
 */
#include "batch/BatchKeys.h"

#include <cstdio>

namespace {

struct KeyLine {
    const char* key;
    const char* value;
    const char* effect;
};

// Lines come out in this table's order, one per entry.
constexpr KeyLine kLines[] = {
    {BatchKey::kSourceFile, "integer, 1", "0 takes the live input as the source instead of the file"},
    {BatchKey::kTitle, "text, empty", "title of the new file; cut to 254 bytes (UTF-8), whole characters"},
    {BatchKey::kAuthor, "text, empty", "author of the new file; cut to 254 bytes (UTF-8), whole characters"},
    {BatchKey::kCopyright, "text, empty", "copyright of the new file; cut to 254 bytes (UTF-8), whole characters"},
    {BatchKey::kCompression, "integer, 1", "codec flavor; one that no plug-in has keeps the codec chosen"},
    {BatchKey::kPlay, "integer, 0", "1 plays while encoding"},
    {BatchKey::kSelectiveRecord, "integer, 0", "1 enables selective record"},
    {BatchKey::kVelluto, "integer, 1", "1 enables Velluto"},
    {BatchKey::kPlayStream, "integer, 1",
     "what is played: 1 the source, 2 nothing (a batch run decodes no output to play; with Play=1 the run "
     "still takes as long as its audio)"},
};

// The three text keys' lines spell out 254, so changing kTextLimit fails to compile until they are
// edited.
static_assert(BatchKey::kTextLimit == 254, "the text keys' lines name the limit");

} // namespace

std::string DescribeBatchKeys() {
    // Padded by hand: a fixed line buffer would cut a long effect short without a word.
    const auto padded = [](std::string field, std::size_t width) {
        // A field at or past its width is kept whole, not cut: "Play" is padded to 16 characters,
        // while a 20-character value would push the effect to the right.
        if (field.size() < width) field.resize(width, ' ');
        return field;
    };
    std::string text;
    for (const KeyLine& k : kLines)
        text += "    " + padded(k.key, 16) + " " + padded(k.value, 11) + " " + k.effect + "\n";
    return text;
}
