// Copying a time range of coded data from one open file onto the end of another.
#include <algorithm>
#include <memory>
#include <new>

#include "edit/Editor.h"
#include "qdclip/ClipFile.h"

namespace {

// Output is gathered into writes of about this size.
constexpr std::uint32_t kWriteBytes = 128 * 1024;

std::uint16_t Fail(std::uint32_t code) {
    g_editLastError = code;
    return 0;
}

std::uint32_t Saturate(std::uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value); }

bool IsInterleaved(CClipFile& file) {
    std::uint16_t units = 0, unitBytes = 0;
    std::uint8_t interleaved = 0;
    file.GetInterleaveParams(units, unitBytes, interleaved);
    return file.GetVersion() == 4 && interleaved != 0;
}

// Buffered writes onto the end of the destination; any short write fails the copy.
class DataWriter {
public:
    DataWriter(CClipFile& file, std::uint32_t capacity)
        : m_file(file), m_data(new (std::nothrow) std::uint8_t[capacity]), m_capacity(capacity) {}

    bool Valid() const { return m_data != nullptr; }
    std::uint8_t* Free() { return m_data.get() + m_fill; }
    std::uint32_t Space() const { return m_capacity - m_fill; }
    void Commit(std::uint32_t bytes) { m_fill += bytes; }
    bool Flush() {
        const std::uint32_t n = m_fill;
        m_fill = 0;
        return n == 0 || m_file.WriteData(m_data.get(), n) == static_cast<std::int32_t>(n);
    }

private:
    CClipFile& m_file;
    std::unique_ptr<std::uint8_t[]> m_data;
    std::uint32_t m_capacity;
    std::uint32_t m_fill = 0;
};

} // namespace

std::uint16_t CEditor::CopyRange(EditHandle destination, EditHandle source, const char* startText,
                                 const char* endText, EditProgress progress) {
    g_editLastError = 0;
    std::uint32_t start = 0;
    std::uint64_t end = 0;
    bool hasEnd = false;
    if (!ParseRange(startText, endText, start, end, hasEnd)) return Fail(EDITERR_RANGE);

    EditNode* dst = Lookup(destination);
    EditNode* src = Lookup(source);
    if (dst != nullptr && src != nullptr && dst->mode != EDITMODE_READ) {
        // The destination keeps only the flags that the source has too.
        const std::uint8_t keep = static_cast<std::uint8_t>(
            src->file->GetFlags() | ~(CLIPFLAG_SELECTIVE_RECORD | CLIPFLAG_VELLUTO));
        dst->file->SetFlags(dst->file->GetFlags() & keep);
    }
    if (dst == nullptr) return Fail(EDITERR_HANDLE);
    if (dst->mode == EDITMODE_CREATED && !StartWriting(*dst, src)) return Fail(EDITERR_INCOMPLETE);
    if (dst->mode != EDITMODE_WRITING) return Fail(EDITERR_MODE);
    if (src == nullptr) return Fail(EDITERR_HANDLE);
    if (src->mode != EDITMODE_READ) return Fail(EDITERR_MODE);
    CClipFile& in = *src->file;
    CClipFile& out = *dst->file;
    std::uint16_t inFlavor = 0, outFlavor = 0;
    char id[5] = {};
    in.GetCodec(inFlavor, id);
    out.GetCodec(outFlavor, id);
    if (inFlavor != outFlavor) return Fail(EDITERR_COMPRESSION);

    // From the start the data start is the place, even in a clip shorter than a tenth.
    std::uint32_t actual = 0;
    const ClipError seek = start == 0 ? in.SeekToDataStart() : in.SeekTime(start, actual);

    // The byte range; without an end, all the data. An interleaved source is read in
    // whole blocks only.
    const std::uint32_t bytesPerMinute = in.GetBytesPerMinute();
    std::uint32_t startOffset = startText != nullptr ? in.TimeToOffset(bytesPerMinute, start, actual) : 0;
    const std::uint64_t endTime = hasEnd ? end : std::uint64_t{in.GetDuration()} + 1;
    std::uint32_t endOffset =
        hasEnd ? in.TimeToOffset(bytesPerMinute, Saturate(endTime), actual) : in.GetDataLength();
    const std::uint32_t block = in.GetSeekUnit();
    if (IsInterleaved(in) && block != 0) {
        const std::uint32_t wholeBlocks = in.GetDataLength() - in.GetDataLength() % block;
        startOffset -= startOffset % block;
        endOffset = static_cast<std::uint32_t>(
            std::min<std::uint64_t>((std::uint64_t{endOffset} + block - 1) / block * block, wholeBlocks));
    }
    std::uint32_t total = endOffset > startOffset ? endOffset - startOffset : 0;
    if (seek == CLIPERR_END) total = 0; // nothing to read from the start on

    // An interleaved destination takes whole blocks of its own geometry.
    const std::uint32_t gatherBytes = IsInterleaved(out) ? out.GetSeekUnit() : 0;
    const std::uint32_t blockBytes = gatherBytes != 0 ? out.GetBlockBytes() : 0;
    if (gatherBytes != 0 && blockBytes == 0) return Fail(EDITERR_INCOMPLETE);
    const std::uint32_t writeBytes = blockBytes != 0 ? std::max(1u, kWriteBytes / blockBytes) * blockBytes : kWriteBytes;
    DataWriter writer(out, writeBytes);
    std::unique_ptr<std::uint8_t[]> gather(gatherBytes != 0 ? new (std::nothrow) std::uint8_t[gatherBytes] : nullptr);
    if (!writer.Valid() || (gatherBytes != 0 && gather == nullptr)) return Fail(EDITERR_INCOMPLETE);

    const std::uint32_t divisor = total > 9999999 ? 100 : 1;
    std::uint32_t copied = 0;
    std::uint32_t gathered = 0;
    std::int32_t lastReported = -1;
    bool writeFailed = false;
    while (copied < total) {
        std::uint8_t* target = gatherBytes != 0 ? gather.get() + gathered : writer.Free();
        const std::uint32_t space = gatherBytes != 0 ? gatherBytes - gathered : writer.Space();
        std::uint32_t piece = std::min(total - copied, space);
        std::uint32_t tenths = 0;
        const ClipError read = in.ReadFrameTimed(target, piece, tenths);
        if (read != CLIPERR_NONE) piece = 0;
        if (gatherBytes != 0) {
            gathered += piece;
            if (gathered == gatherBytes) {
                gathered = 0;
                if (out.InterleaveBlock(gather.get(), writer.Free()) != CLIPERR_NONE) {
                    writeFailed = true;
                    break;
                }
                writer.Commit(blockBytes);
                if (writer.Space() < blockBytes && !writer.Flush()) {
                    writeFailed = true;
                    break;
                }
            }
        } else {
            writer.Commit(piece);
            if (writer.Space() == 0 && !writer.Flush()) {
                writeFailed = true;
                break;
            }
        }
        copied += piece;
        if (progress != nullptr) {
            const auto percent = static_cast<std::uint16_t>((copied / divisor) * 100u / (total / divisor));
            if (percent != lastReported) {
                lastReported = percent;
                if (progress(percent) == 0) {
                    total = copied; // asked to stop: what was copied stands
                    break;
                }
            }
        }
        if (read != CLIPERR_NONE || piece == 0) break;
    }
    // Pieces of a destination block that is not full stay unwritten.
    if (!writer.Flush()) writeFailed = true;
    if (writeFailed || copied < total) return Fail(EDITERR_INCOMPLETE);

    g_editLastWarning = 0;
    const std::uint32_t duration = in.GetDuration();
    if (duration < start) g_editLastWarning = EDITWARN_START;
    if (duration < endTime) g_editLastWarning = g_editLastWarning == EDITWARN_START ? EDITWARN_BOTH : EDITWARN_END;
    return 1;
}
