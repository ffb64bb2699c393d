// Cuts of arbitrary files and time texts through the edit layer, into a new file without a name as
// qdcut writes it: no crash, hang or leak, and the layer ends every run with no file open.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ScratchDirectory.h"
#include "edit/EditLayer.h"

namespace {

const std::string& WorkDirectory() { return ScratchDirectory("fuzz_edit_cut"); }

// The next NUL-terminated text of the input, or the rest of it.
std::string TakeText(const std::uint8_t*& data, std::size_t& size) {
    const void* nul = std::memchr(data, 0, size);
    const std::size_t n = nul != nullptr ? static_cast<const std::uint8_t*>(nul) - data : size;
    std::string text(reinterpret_cast<const char*>(data), n);
    const std::size_t used = nul != nullptr ? n + 1 : n;
    data += used;
    size -= used;
    return text;
}

std::uint16_t Continue(std::uint16_t) { return 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Input: start text NUL end text NUL file bytes.
    const std::string start = TakeText(data, size);
    const std::string end = TakeText(data, size);
    const std::string input = WorkDirectory() + "/in.qd";
    {
        std::ofstream file(input, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const int output = memfd_create("fuzz_edit_cut_out", MFD_CLOEXEC);
    if (output < 0) std::abort();
    EditCutInto(output, input.c_str(), start.c_str(), end.c_str(), Continue);
    close(output);
    // Every handle is closed again: the next open gets handle 1.
    const EditHandle probe = EditOpen(input.c_str(), EDITMODE_READ, 0);
    if (probe != 0 && probe != 1) std::abort();
    if (probe != 0) EditClose(probe);
    return 0;
}
