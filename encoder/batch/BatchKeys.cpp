#include "batch/BatchKeys.h"

#include <cstdio>

namespace {

struct KeyLine {
    const char* key;
    const char* value;
    const char* effect;
};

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
     "what is played: 1 the source, 2 nothing (a batch run decodes no output to play)"},
};

static_assert(BatchKey::kTextLimit == 254, "the text keys' lines name the limit");

} // namespace

std::string DescribeBatchKeys() {
    std::string text;
    char line[160];
    for (const KeyLine& k : kLines) {
        std::snprintf(line, sizeof line, "    %-16s %-11s %s\n", k.key, k.value, k.effect);
        text += line;
    }
    return text;
}
