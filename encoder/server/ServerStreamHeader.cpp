// The stream header: the bytes a compressed file of the run's version starts with, up to its data, with a
// data length of 0, built in memory by the file library and sent after the 18-byte block.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/StringIds.h"
#include "engine/EngineView.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFile3.h"
#include "qdclip/ClipFile4.h"
#include "server/ServerStream.h"

namespace {

constexpr char kLiveTag[] = "LIVE";
constexpr std::uint8_t kLiveStreamType = 2;
constexpr std::uint8_t kStoredStreamType = 1;

} // namespace

qdcon::StreamHeaderBlock CServerStream::MakeHeaderBlock(std::uint32_t bytesPerMinute, std::uint16_t unitBytes) {
    qdcon::StreamHeaderBlock block{};
    qdcon::StoreLe32(block.bytes + qdcon::kHeaderMagicOffset, kClipMagic);
    qdcon::StoreLe32(block.bytes + qdcon::kHeaderBytesPerMinuteOffset, bytesPerMinute);
    qdcon::StoreLe32(block.bytes + qdcon::kHeaderUnitBytesOffset, unitBytes);
    return block;
}

void CServerStream::WriteHeader(plat::BOOL) {
    m_state = kCompressed;
    if (m_view != nullptr) TakeDescriptionFrom(*m_view);
    m_dataStart = 0;
    m_bits = 16;
    m_sampleRate = 8000;
    m_channels = 1;
    // Built and sent once per run.
    if (m_compressedFile != nullptr) return;

    m_writeVersion = NewFileVersion();
    if (m_writeVersion == 3) {
        m_compressedFile = new (std::nothrow) CClipFile3();
    } else {
        m_compressedFile = new (std::nothrow) CClipFile4();
    }
    if (m_compressedFile == nullptr) {
        Report(IDS_NO_MEMORY);
        m_state = kReported;
        return;
    }
    CClipFile& file = *m_compressedFile;
    SetHeaderCodecAndDescription(file);
    file.SetStreamTag(m_liveHeader ? kLiveTag : "");
    file.SetStreamType(m_liveHeader ? kLiveStreamType : kStoredStreamType);
    SetHeaderFlagsAndRates(file);
    file.SetBits(16);
    file.SetChannels(1);
    // The same rule as for a file: the header names the arrangement the blocks are sent in, as the run set it.
    ApplyInterleaving(file, m_interleaved);
    file.SetReservedWord(0);
    file.SetDataLength(static_cast<std::uint32_t>(m_dataEnd - m_dataStart));
    if (SendStreamHeader()) {
        m_dataStart = 0;
        m_position = 0;
    }
}

bool CServerStream::SendStreamHeader() {
    CClipFile& file = *m_compressedFile;
    std::uint32_t preambleBytes = static_cast<std::uint32_t>(m_dataEnd - m_dataStart);
    std::unique_ptr<std::uint8_t[]> preamble(file.BuildPreamble(preambleBytes));
    if (!preamble) preambleBytes = 0;
    std::uint16_t headerBytes = 0;
    std::unique_ptr<std::uint8_t[]> header(file.SerializeHeader(headerBytes, 0));
    if (!header) headerBytes = 0;
    if (!header || preambleBytes + headerBytes == 0) {
        Report(IDS_INTERNAL_ERROR);
        m_state = kReported;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(preambleBytes + headerBytes);
    if (preamble) bytes.insert(bytes.end(), preamble.get(), preamble.get() + preambleBytes);
    bytes.insert(bytes.end(), header.get(), header.get() + headerBytes);

    const qdcon::StreamHeaderBlock block = MakeHeaderBlock(file.GetBytesPerMinute(), file.GetUnitBytes());
    if (m_connection->SendHeader(block, bytes.data(), static_cast<std::int32_t>(bytes.size())) != qdcon::kOk) {
        FailSending(plat::FALSE);
        return false;
    }
    return true;
}
