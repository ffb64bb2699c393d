// The clip file object: fields, header setters and getters, the interleaver set-up.
#include "qdclip/ClipFile.h"

#include <cstring>
#include <new>

#include "qdclip/BoundedString.h"
#include "qdclip/Interleaver.h"

// Holds the result of the latest MakeInterleaver call on any object, so each call overwrites the
// answer of the one before.
ClipError g_clipLastError = CLIPERR_NONE;

namespace {

// Block reads report their size in 16 bits.
constexpr std::uint32_t kMaxBlockBytes = 0xFFFF;

} // namespace

std::size_t CClipFile::Text::Length() const { return m_text ? std::strlen(m_text.get()) : 0; }

// A text longer than kMaxCountedString is cut to its longest prefix of whole characters, so a
// double-byte character is never split at the limit and the count fits one byte.
std::uint8_t CClipFile::Text::CountedLength() const {
    const std::size_t n = Length();
    if (n <= kMaxCountedString) return static_cast<std::uint8_t>(n);
    return static_cast<std::uint8_t>(WholeCharacterPrefix(m_text.get(), kMaxCountedString));
}

// The old text is released first, so an allocation failure leaves the text unset. A null argument
// stores an empty string, unlike AssignCounted with a count of 0, which leaves it unset.
ClipError CClipFile::Text::Assign(const char* text) {
    m_text.reset();
    const std::size_t n = text ? std::strlen(text) : 0;
    char* copy = new (std::nothrow) char[n + 1];
    if (copy == nullptr) return CLIPERR_NOMEMORY;
    if (n) std::memcpy(copy, text, n);
    copy[n] = '\0';
    m_text.reset(copy);
    return CLIPERR_NONE;
}

ClipError CClipFile::Text::AssignCounted(const std::uint8_t* bytes, std::uint8_t n) {
    m_text.reset();
    if (n == 0) return CLIPERR_NONE; // an empty counted string leaves the text unset
    char* copy = new (std::nothrow) char[n + 1u];
    if (copy == nullptr) return CLIPERR_NOMEMORY;
    std::memcpy(copy, bytes, n);
    copy[n] = '\0';
    m_text.reset(copy);
    return CLIPERR_NONE;
}

CClipFile::CClipFile() = default;

// Both version constructors and both ParseHeader versions call this first, so a version-3 header,
// which carries no sample format, leaves these values in place.
void CClipFile::ResetSampleFormat() {
    m_rateFixed = 0x1F400000;
    m_rateFloat = 8000.0f;
    m_bits = 16;
    m_channels = 1;
}

// The object owns the stream, both block buffers and the interleaver; DetachStream is the way to
// keep a stream alive past it.
CClipFile::~CClipFile() {
    delete m_stream;
    FreeBlockBuffers();
    delete m_interleaver;
}

void CClipFile::AttachStream(CByteStream* stream) {
    delete m_stream;
    m_stream = stream;
}

CByteStream* CClipFile::DetachStream() {
    CByteStream* stream = m_stream;
    m_stream = nullptr;
    return stream;
}

ClipError CClipFile::SetTitle(const char* text) { return m_title.Assign(text); }
ClipError CClipFile::SetAuthor(const char* text) { return m_author.Assign(text); }
ClipError CClipFile::SetCopyright(const char* text) { return m_copyright.Assign(text); }
ClipError CClipFile::SetStreamTag(const char* text) { return m_streamTag.Assign(text); }
ClipError CClipFile::SetFileName(const char* text) { return m_fileName.Assign(text); }

void CClipFile::GetTitle(char* buffer, std::uint16_t size) { CopyBoundedString(buffer, m_title.Get(), size); }
void CClipFile::GetAuthor(char* buffer, std::uint16_t size) { CopyBoundedString(buffer, m_author.Get(), size); }
void CClipFile::GetCopyright(char* buffer, std::uint16_t size) { CopyBoundedString(buffer, m_copyright.Get(), size); }
void CClipFile::GetStreamTag(char* buffer, std::uint16_t size) { CopyBoundedString(buffer, m_streamTag.Get(), size); }
void CClipFile::GetFileName(char* buffer, std::uint16_t size) { CopyBoundedString(buffer, m_fileName.Get(), size); }

void CClipFile::SetCodec(std::uint16_t flavor, const char* id) {
    m_codecFlavor = flavor;
    CopyBoundedString(m_codecId, id, sizeof m_codecId);
}

// Copies the whole id array, terminator included, so id must have room for sizeof m_codecId bytes.
void CClipFile::GetCodec(std::uint16_t& flavor, char* id) {
    flavor = m_codecFlavor;
    std::memcpy(id, m_codecId, sizeof m_codecId);
}

void CClipFile::SetInterleaveParams(std::uint16_t units, std::uint16_t unitBytes, std::uint8_t interleaved) {
    m_units = units;
    m_unitBytes = unitBytes;
    m_interleaved = interleaved;
}

void CClipFile::GetInterleaveParams(std::uint16_t& units, std::uint16_t& unitBytes, std::uint8_t& interleaved) {
    units = m_units;
    unitBytes = m_unitBytes;
    interleaved = m_interleaved;
}

// The id is cut to fit and the interleaver is rebuilt at once, so the geometry and the block
// buffers follow the new id.
ClipError CClipFile::SetInterleaver(const char* id) {
    CopyBoundedString(m_interleaverId, id, sizeof m_interleaverId);
    return MakeInterleaver();
}

ClipError CClipFile::MakeInterleaver() {
    std::uint16_t factoryError = 0;
    delete m_interleaver;
    m_interleaver = CreateInterleaver(m_interleaverId, &factoryError);

    ClipError result = CLIPERR_NONE;
    if (m_interleaver == nullptr) {
        // No interleaver: the data lies in playing order and is read a unit block at a time.
        result = CLIPERR_NOMEMORY;
        // The product is taken in 32 bits, so two 16-bit fields cannot overflow: 12 units of 240
        // bytes give 2880. The result is CLIPERR_NOMEMORY here whether or not the buffers are
        // made.
        m_blockBytes = m_seekUnit = std::uint32_t{m_units} * m_unitBytes;
        if (m_blockBytes > kMaxBlockBytes || !EnsureBlockBuffers(m_blockBytes)) FreeBlockBuffers();
    } else {
        if (m_interleaved) {
            // The interleaver's geometry replaces the block size, unit size and unit count, and
            // the seek unit below is then computed from the replaced values.
            result = m_interleaver->GetGeometry(&m_blockBytes, &m_unitBytes, &m_units);
        } else {
            m_blockBytes = std::uint32_t{m_units} * m_unitBytes;
        }
        m_seekUnit = std::uint32_t{m_units} * m_unitBytes;
        // Buffers are sized only after a successful geometry call. A block that is too large, or a
        // failed allocation, leaves no buffers and turns the result into CLIPERR_NOMEMORY.
        if (result == CLIPERR_NONE && (m_blockBytes > kMaxBlockBytes || !EnsureBlockBuffers(m_blockBytes))) {
            FreeBlockBuffers();
            result = CLIPERR_NOMEMORY;
        }
    }
    g_clipLastError = result;
    return result;
}

// Both buffers always have the same size: the raw one takes bytes as stored and the other holds
// them in playing order. A pair of the right size is kept, and a size of 0 leaves no buffers yet
// still counts as success.
bool CClipFile::EnsureBlockBuffers(std::uint32_t bytes) {
    if (m_blockBuffer != nullptr && m_blockBufferBytes == bytes) return true;
    FreeBlockBuffers();
    if (bytes == 0) return true;
    m_blockBuffer = new (std::nothrow) std::uint8_t[bytes];
    m_rawBlockBuffer = new (std::nothrow) std::uint8_t[bytes];
    if (m_blockBuffer == nullptr || m_rawBlockBuffer == nullptr) {
        FreeBlockBuffers();
        return false;
    }
    m_blockBufferBytes = bytes;
    return true;
}

void CClipFile::FreeBlockBuffers() {
    delete[] m_blockBuffer;
    delete[] m_rawBlockBuffer;
    m_blockBuffer = m_rawBlockBuffer = nullptr;
    m_blockBufferBytes = 0;
    // Zeroing the count means no bytes of the freed buffer are counted as still left to hand out.
    m_bytesLeftInBlock = 0;
}

// Builds a new[] block that the caller must delete[]: the first m_headerStart bytes are re-read
// from the stream, followed by the header serialized now. This rewinds and moves the stream. On
// any failure it returns null with length 0, and the total must fit in 16 bits.
std::uint8_t* CClipFile::GetFileStartBlock(std::uint16_t& length, std::uint16_t native) {
    length = 0;
    std::uint16_t headerLength = 0;
    std::uint8_t* header = SerializeHeader(headerLength, native);
    if (header == nullptr) return nullptr;
    const std::uint32_t total = m_headerStart + headerLength;
    std::uint8_t* block = nullptr;
    if (m_stream != nullptr && total <= 0xFFFF) block = new (std::nothrow) std::uint8_t[total];
    if (block != nullptr) {
        if (m_stream->Rewind() != CLIPERR_NONE ||
            m_stream->Read(block, m_headerStart) != static_cast<std::int32_t>(m_headerStart)) {
            delete[] block;
            block = nullptr;
        } else {
            std::memcpy(block + m_headerStart, header, headerLength);
            length = static_cast<std::uint16_t>(total);
        }
    }
    delete[] header;
    return block;
}

ClipError CClipFile::InterleaveBlock(const std::uint8_t* source, std::uint8_t* destination) {
    if (m_interleaver == nullptr) return CLIPERR_UNSUPPORTED;
    return m_interleaver->Interleave(source, destination);
}

int CClipFile::DeinterleaveWithLoss(std::uint32_t frameBytes, std::uint32_t* missingRows, std::uint32_t startRow,
                                    const std::uint8_t* ring, std::uint8_t* out, std::uint32_t* total,
                                    const std::uint8_t* rowFlags, const std::uint16_t* rowValues, std::uint16_t rows,
                                    std::uint16_t ringRows, std::uint16_t rowBytes) {
    // With no interleaver it returns 1, not a ClipError; otherwise it passes back the
    // interleaver's own answer.
    if (m_interleaver == nullptr) return 1;
    return m_interleaver->DeinterleaveWithLoss(frameBytes, missingRows, startRow, ring, out, total, rowFlags, rowValues,
                                               rows, ringRows, rowBytes);
}
