/*
 * Helpers shared by the console tools: a case-insensitive ".qd" suffix test, a progress line
 * rewritten in place by its carriage return, and the warning and refusal messages on standard
 * error.
 */
#include "ToolCommon.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

bool HasQdExtension(const char* name) {
    const std::size_t length = std::strlen(name);
    return length >= 3 && ::strcasecmp(name + length - 3, ".qd") == 0;
}

void PrintExtensionWarning() {
    std::fputs("Warning: output file must have a .qd extension\n"
               "         in order to be played by the Quendel Player.\n",
               stderr);
}

void PrintProgress(unsigned percent) {
    std::printf("\r %u %%", percent);
    // Without a newline, buffered standard output would hold the line back, so it is flushed here.
    std::fflush(stdout);
}

void PrintRefusedLink(const char* path) { std::fprintf(stderr, "%s %s.\n", kRefusedLinkText, path); }

void PrintKeptBeside(const char* output, const char* kept) {
    std::fprintf(stderr,
                 "Another program changed a file while %s was written: it stays as it is now, and the new file "
                 "is in %s.\n",
                 output, kept);
}
