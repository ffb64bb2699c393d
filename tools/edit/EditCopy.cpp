// Copying a time range of coded data from one open file onto the end of another.
#include <algorithm>
#include <memory>
#include <new>

#include "edit/Editor.h"
#include "qdclip/ClipFile.h"

namespace {

// Output is gathered into writes of about this size.
constexpr std::uint32_t kWriteBytes = 1024 * 1024;

std::uint16_t Fail(std::uint32_t code) {
    g_editLastError = code;
    return 0;
}

std::uint32_t Saturate(std::uint64_t value) {
    return value > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(value);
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

// The percentage after each piece, reported when it changes.
class ProgressReport {
public:
    ProgressReport(EditProgress callback, std::uint32_t total)
            : m_callback(callback), m_total(total), m_divisor(total > 9999999 ? 100 : 1) {}

    // Whether a report could fall due by then: the percentage never goes down.
    bool DueBy(std::uint32_t copied) const { return m_callback != nullptr && Percent(copied) != m_last; }
    // False when the callback asks the copy to stop.
    bool After(std::uint32_t copied) {
        if (m_callback == nullptr) return true;
        const std::uint16_t percent = Percent(copied);
        if (percent == m_last) return true;
        m_last = percent;
        return m_callback(percent) != 0;
    }

private:
    std::uint16_t Percent(std::uint32_t copied) const {
        return static_cast<std::uint16_t>((copied / m_divisor) * 100u / (m_total / m_divisor));
    }

    EditProgress m_callback;
    std::uint32_t m_total;
    std::uint32_t m_divisor;
    std::int32_t m_last = -1;
};

struct Copy {
    CClipFile& in;
    CClipFile& out;
    std::uint32_t total;
    std::uint32_t gatherBytes; // destination block in playing order; 0: the destination is plain
    std::uint32_t blockBytes;  // destination block as stored
    DataWriter& writer;
    ProgressReport& progress;
    std::uint32_t copied = 0;
    bool writeFailed = false;
    std::uint32_t readFailure = 0; // why the source ran out before the range did
};

// A read that ended or came back empty is data the file no longer holds; any other failure
// is data it cannot hand out.
std::uint32_t ReadFailure(ClipError e) {
    return e == CLIPERR_NONE || e == CLIPERR_END ? EDITERR_SHORTINPUT : EDITERR_READINPUT;
}

// Piece by piece in playing order, each piece as the source hands it out, gathered and
// interleaved for an interleaved destination.
void CopyPieces(Copy& c) {
    std::unique_ptr<std::uint8_t[]> gather(c.gatherBytes != 0 ? new (std::nothrow) std::uint8_t[c.gatherBytes]
                                                              : nullptr);
    if (c.gatherBytes != 0 && gather == nullptr) {
        c.writeFailed = true;
        return;
    }
    std::uint32_t gathered = 0;
    while (c.copied < c.total) {
        std::uint8_t* target = c.gatherBytes != 0 ? gather.get() + gathered : c.writer.Free();
        const std::uint32_t space = c.gatherBytes != 0 ? c.gatherBytes - gathered : c.writer.Space();
        std::uint32_t piece = std::min(c.total - c.copied, space);
        std::uint32_t tenths = 0;
        const ClipError read = c.in.ReadFrameTimed(target, piece, tenths);
        if (read != CLIPERR_NONE) piece = 0;
        if (c.gatherBytes != 0) {
            gathered += piece;
            if (gathered == c.gatherBytes) {
                gathered = 0;
                if (c.out.InterleaveBlock(gather.get(), c.writer.Free()) != CLIPERR_NONE) {
                    c.writeFailed = true;
                    return;
                }
                c.writer.Commit(c.blockBytes);
                if (c.writer.Space() < c.blockBytes && !c.writer.Flush()) {
                    c.writeFailed = true;
                    return;
                }
            }
        } else {
            c.writer.Commit(piece);
            if (c.writer.Space() == 0 && !c.writer.Flush()) {
                c.writeFailed = true;
                return;
            }
        }
        c.copied += piece;
        if (!c.progress.After(c.copied)) {
            c.total = c.copied; // asked to stop: what was copied stands
            return;
        }
        if (read != CLIPERR_NONE || piece == 0) {
            c.readFailure = ReadFailure(read);
            return;
        }
    }
    // Pieces of a destination block that is not full stay unwritten.
}

void CopyStored(Copy& c) {
    const std::uint32_t unit = c.in.GetUnitBytes();
    const std::uint32_t whole = c.blockBytes != 0 ? c.blockBytes : 1; // what may be written
    while (c.copied < c.total) {
        const std::int32_t got = c.in.ReadRawData(c.writer.Free(), std::min(c.writer.Space(), c.total - c.copied));
        if (got <= 0) {
            c.readFailure = got < 0 ? EDITERR_READINPUT : EDITERR_SHORTINPUT;
            return;
        }
        // A block cut short by the end of the file cannot be read in playing order.
        const std::uint32_t usable = static_cast<std::uint32_t>(got) - static_cast<std::uint32_t>(got) % whole;
        if (usable == 0) {
            c.readFailure = EDITERR_SHORTINPUT;
            return;
        }
        std::uint32_t reached = usable;
        bool stop = false;
        if (c.progress.DueBy(c.copied + usable)) {
            for (std::uint32_t done = 0; done < usable && !stop;) {
                done += std::min(unit, usable - done);
                stop = !c.progress.After(c.copied + done);
                reached = done;
            }
        }
        c.writer.Commit(reached - reached % whole);
        c.copied += reached;
        if (stop) {
            c.total = c.copied;
            return;
        }
        if (c.writer.Space() < whole && !c.writer.Flush()) {
            c.writeFailed = true;
            return;
        }
        if (usable < static_cast<std::uint32_t>(got)) {
            c.readFailure = EDITERR_SHORTINPUT;
            return;
        }
    }
}

// Positions the source's stream at the range as stored; false when it cannot be.
bool SeekStored(CClipFile& in, std::uint32_t startOffset) {
    if (in.SeekToDataStart() != CLIPERR_NONE || in.Stream() == nullptr) return false;
    return in.Stream()->Seek(startOffset, QD_SEEK_CUR) == CLIPERR_NONE;
}

// Positions the source at the start of the range in playing order; from the start the data
// start is the place, even in a clip shorter than a tenth. CLIPERR_END: nothing lies there.
ClipError SeekPieces(CClipFile& in, std::uint32_t start) {
    std::uint32_t actual = 0;
    return start == 0 ? in.SeekToDataStart() : in.SeekTime(start, actual);
}

// Any other failure leaves the stream where no data of the range lies.
bool SeekFailed(ClipError e) { return e != CLIPERR_NONE && e != CLIPERR_END; }

// Whether a seek to start that found no data found the file ending before its header's data
// does (rather than a start at or past the end of that data).
bool EndedEarly(CClipFile& in, std::uint32_t start) {
    return start == 0 ? in.GetDataLength() != 0 : start < in.GetDuration();
}

} // namespace

std::uint16_t CEditor::CopyRange(EditHandle destination, EditHandle source, const char* startText, const char* endText,
                                 EditProgress progress) {
    g_editLastError = 0;
    std::uint32_t start = 0;
    std::uint64_t end = 0;
    bool hasEnd = false;
    if (!ParseRange(startText, endText, start, end, hasEnd)) return Fail(EDITERR_RANGE);

    EditNode* dst = Lookup(destination);
    EditNode* src = Lookup(source);
    if (dst != nullptr && src != nullptr && dst->mode != EDITMODE_READ) {
        // The destination keeps only the flags that the source has too.
        const std::uint8_t keep =
            static_cast<std::uint8_t>(src->file->GetFlags() | ~(CLIPFLAG_SELECTIVE_RECORD | CLIPFLAG_VELLUTO));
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

    const ClipError seek = SeekPieces(in, start);
    if (SeekFailed(seek)) return Fail(EDITERR_READINPUT);
    if (seek == CLIPERR_END && EndedEarly(in, start)) return Fail(EDITERR_SHORTINPUT);

    // The byte range; without an end, all the data. An interleaved source is read in
    // whole blocks only.
    std::uint32_t actual = 0;
    const std::uint32_t bytesPerMinute = in.GetBytesPerMinute();
    std::uint32_t startOffset = startText != nullptr ? in.TimeToOffset(bytesPerMinute, start, actual) : 0;
    const std::uint64_t endTime = hasEnd ? end : std::uint64_t{in.GetDuration()} + 1;
    std::uint32_t endOffset = hasEnd ? in.TimeToOffset(bytesPerMinute, Saturate(endTime), actual) : in.GetDataLength();
    const std::uint32_t block = in.GetSeekUnit();
    if (in.IsInterleaved() && block != 0) {
        const std::uint32_t wholeBlocks = in.GetDataLength() - in.GetDataLength() % block;
        startOffset -= startOffset % block;
        endOffset = static_cast<std::uint32_t>(
            std::min<std::uint64_t>((std::uint64_t{endOffset} + block - 1) / block * block, wholeBlocks));
    }
    std::uint32_t total = endOffset > startOffset ? endOffset - startOffset : 0;
    if (seek == CLIPERR_END) total = 0; // nothing to read from the start on

    // An interleaved destination takes whole blocks of its own geometry.
    const std::uint32_t gatherBytes = out.IsInterleaved() ? out.GetSeekUnit() : 0;
    const std::uint32_t blockBytes = gatherBytes != 0 ? out.GetBlockBytes() : 0;
    if (gatherBytes != 0 && blockBytes == 0) return Fail(EDITERR_INCOMPLETE);
    // The destination's 32-bit counts must hold all of the range before any of it is written.
    const std::uint64_t toWrite = gatherBytes != 0 ? std::uint64_t{total / gatherBytes} * blockBytes : total;
    if (toWrite > out.GetDataRoom()) return Fail(EDITERR_DATALIMIT);
    const std::uint32_t writeBytes =
        blockBytes != 0 ? std::max(1u, kWriteBytes / blockBytes) * blockBytes : kWriteBytes;
    DataWriter writer(out, writeBytes);
    if (!writer.Valid()) return Fail(EDITERR_INCOMPLETE);
    ProgressReport report(progress, total);
    Copy copy{in, out, total, gatherBytes, blockBytes, writer, report};

    // The stored bytes serve when the source reads as it should (its first piece comes).
    bool stored = false;
    // The stored copy hands out its progress a unit at a time.
    if (total != 0 && in.GetUnitBytes() != 0 && in.StoresLike(out)) {
        std::uint32_t piece = std::min<std::uint32_t>(total, in.GetUnitBytes());
        std::uint32_t tenths = 0;
        stored = in.ReadFrameTimed(writer.Free(), piece, tenths) == CLIPERR_NONE && piece != 0 &&
                 SeekStored(in, startOffset);
        // Back to where the pieces start.
        if (!stored && SeekFailed(SeekPieces(in, start))) return Fail(EDITERR_READINPUT);
    }
    if (stored) {
        CopyStored(copy);
    } else {
        CopyPieces(copy);
    }
    // The copy is done once its data is in the file.
    if (!writer.Flush() || out.SettleData() != CLIPERR_NONE) copy.writeFailed = true;
    if (copy.writeFailed) dst->writeFailed = true;
    if (copy.writeFailed) return Fail(EDITERR_INCOMPLETE);
    if (copy.copied < copy.total) return Fail(copy.readFailure != 0 ? copy.readFailure : EDITERR_INCOMPLETE);

    g_editLastWarning = 0;
    const std::uint32_t duration = in.GetDuration();
    if (duration < start) g_editLastWarning = EDITWARN_START;
    if (duration < endTime) g_editLastWarning = g_editLastWarning == EDITWARN_START ? EDITWARN_BOTH : EDITWARN_END;
    return 1;
}
