// Arbitrary bytes as a batch settings (.ini) file: every key of the batch section read as text and as a
// number, and a section and key named by the input's first line read into buffers of several sizes too.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ScratchDirectory.h"
#include "plat/profile.h"

namespace {

const std::string& FilePath() {
    static const std::string path = ScratchDirectory("fuzz_profile") + "/batch.ini";
    return path;
}

// The count returned is what was copied: at most size - 1 characters, then the terminator.
void ReadText(const char* section, const char* key, plat::DWORD size) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    const plat::DWORD n = plat::GetPrivateProfileString(section, key, "default", buffer, size, FilePath().c_str());
    if (size == 0) {
        if (n != 0 || buffer[0] != 'x') std::abort();
        return;
    }
    if (n >= size || buffer[n] != '\0' || buffer[size] != 'x') std::abort();
}

void ReadKey(const char* section, const char* key) {
    ReadText(section, key, 63);
    plat::GetPrivateProfileInt(section, key, -7, FilePath().c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(FilePath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    static const char* const keys[] = {"SourceFile", "Title",           "Author",  "Copyright", "Compression",
                                       "Play",       "SelectiveRecord", "Velluto", "PlayStream"};
    for (const char* key : keys) ReadKey("Default Settings", key);

    // First line: "section=key", the names of one more lookup.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\n'));
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) {
        const std::string section = line.substr(0, equals), key = line.substr(equals + 1);
        for (const plat::DWORD bufferSize : {0u, 1u, 2u, 8u}) ReadText(section.c_str(), key.c_str(), bufferSize);
        ReadKey(section.c_str(), key.c_str());
    }
    return 0;
}
