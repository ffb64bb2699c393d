/*
 * Helpers shared by the console tools: a case-insensitive ".qd" suffix test, the extension warning
 * on standard error, a progress line and an identity test by device and inode.
 */
#include "ToolCommon.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

bool HasQdExtension(const char* name) {
    const std::size_t length = std::strlen(name);
    // The length check keeps name + length - 3 inside the string before it is compared.
    return length >= 3 && ::strcasecmp(name + length - 3, ".qd") == 0;
}

void PrintExtensionWarning() {
    std::fputs("Warning: output file must have a .qd extension\n"
               "         in order to be played by the Quendel Player.\n",
               stderr);
}

void PrintProgress(unsigned percent) {
    std::printf("\r %u %%", percent);
    std::fflush(stdout);
}

bool IsSameFile(const char* a, const char* b) {
    struct stat sa {
    }, sb{};
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
