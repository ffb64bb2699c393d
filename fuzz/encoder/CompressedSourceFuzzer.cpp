// Opens arbitrary bytes as the encoder's compressed source, as a run and the signal panel do: the header and
// its length checks, the coded data copied block by block to its end with the positions shown on the way, a
// read from the data start again, and the whole signal drawn through the delivered codec's decoder.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "ScratchDirectory.h"
#include "codecs/CodecDll.h"
#include "core/EngineFrame.h"
#include "core/ErrorReport.h"
#include "plat/module.h"
#include "sources/AudioFile.h"
#include "sources/AudioFileOwner.h"
#include "sources/ProgressPanel.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// The engine copies a compressed source in blocks of this many coded bytes.
constexpr unsigned kCopyBlock = 240;
constexpr int kColumns = 50;

class Frame final : public CEngineFrame {
public:
    // Every file pairs with the delivered codec, whatever flavor its header names, so that each one is read.
    CCodecDll* FindCodec(unsigned) const override { return codec; }
    plat::BOOL PumpMessages() override { return plat::TRUE; }
    plat::BOOL IsCancelRequested() const override { return plat::FALSE; }
    plat::BOOL IsErrorCorrectionOn() const override { return plat::FALSE; }
    plat::BOOL IsEncoding() const override { return plat::FALSE; }
    plat::BOOL IsDisplayOff() const override { return plat::FALSE; }

    CCodecDll* codec = nullptr;
};

class Owner final : public CAudioFileOwner {
public:
    explicit Owner(Frame& frame) : m_frame(frame) {}
    plat::HWND GetOwnerWindow() const override { return nullptr; }
    CEngineFrame* GetEngineFrame() const override { return &m_frame; }
    int GetPreferredFileVersion() const override { return 4; }

private:
    Frame& m_frame;
};

class Panel final : public CProgressPanel {
public:
    void SetPosition(int column) override { Check(column >= -1 && column <= kColumns); }
};

Frame& TheFrame() {
    static Frame* frame = [] {
        ErrorBoxesEnabled = plat::FALSE;
        // Held loaded for the whole run: each decoder start then finds it mapped instead of loading it again.
        Check(plat::LoadLibraryA(QD_DELIVERED_CODEC) != nullptr);
        auto* made = new Frame;
        made->codec = new CCodecDll(QD_DELIVERED_CODEC);
        Check(made->codec->GetFlavor() == 1);
        return made;
    }();
    return *frame;
}

// Copies the data as a run does; the bytes read, or -1 when a read failed.
std::int64_t Copy(CAudioFile& source) {
    static std::int16_t block[kCopyBlock / 2];
    std::int64_t total = 0;
    const std::int64_t length = std::int64_t{source.GetDataEnd()} - source.GetDataStart();
    std::string text;
    for (std::int64_t reads = 0; reads <= length / kCopyBlock + 1; ++reads) {
        const int n = source.ReadSamples(block, kCopyBlock, -1, plat::TRUE);
        Check(n >= -1 && n <= static_cast<int>(kCopyBlock));
        if (n == -1) return -1;
        total += n;
        const int column = source.GetProgressPos(0);
        Check(column >= 0 && column < kColumns);
        source.GetPositionMs();
        source.FormatLength(text, plat::TRUE);
        if (source.IsAtEnd()) return total;
    }
    Check(false); // a read that never ends
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    Frame& frame = TheFrame();
    const std::string path = ScratchDirectory("fuzz_compressed_source") + "/source.qd";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Owner owner(frame);
    CAudioFile source(path.c_str(), &owner, plat::FALSE);
    if (source.GetState() != CAudioFile::kCompressed) return 0;
    // Whatever the header gives, the data it claims lies in the file.
    Check(source.GetDataStart() == 0 && source.GetDataEnd() >= 0);
    Check(static_cast<std::uint64_t>(source.GetDataEnd()) <= size);
    source.SetCodec(source.GetCodec(), plat::FALSE);

    source.Start(plat::FALSE);
    source.SetProgressRange(0, kColumns);
    const std::int64_t copied = Copy(source);
    // A copy that ends without a failed read holds every byte the header gave.
    Check(copied == -1 || copied == source.GetDataEnd());

    static std::int16_t block[kCopyBlock / 2];
    source.ReadSamples(block, kCopyBlock, 0, plat::TRUE);
    std::string text;
    source.FormatLength(text, plat::FALSE);

    static signed char columns[2 * kColumns];
    Panel panel;
    source.DrawSignal(columns, kColumns, &panel, 0, plat::FALSE);
    return 0;
}
