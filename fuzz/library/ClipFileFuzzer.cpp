// Opens arbitrary bytes as a compressed audio file, reads every block, seeks, and reads again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "qdclip/ClipFile.h"
#include "qdclip/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<CClipFile> file(OpenStreamForReading(new CMemoryStream(data, size), "fuzz"));
    if (!file) return 0;
    static std::uint8_t buffer[65536]; // a unit (the most a cap of 0 hands out) is below 64 KiB
    const auto drain = [&] {
        for (int calls = 0; calls < 20000; ++calls) {
            std::uint32_t count = calls % 3 == 0 ? 0 : 100, tenths = 0;
            if (file->ReadFrameTimed(buffer, count, tenths) != CLIPERR_NONE) break;
        }
    };
    drain();
    std::uint32_t actual = 0;
    const std::uint32_t duration = file->GetDuration();
    for (std::uint32_t tenths : {0u, duration / 2, duration ? duration - 1 : 0u, duration}) {
        file->SeekTime(tenths, actual);
        drain();
    }
    char text[300];
    file->GetTitle(text, sizeof text);
    file->GetStreamTag(text, 3);
    std::uint16_t length = 0;
    delete[] file->SerializeHeader(length, 0);
    delete[] file->GetFileStartBlock(length, 0);
    return 0;
}
