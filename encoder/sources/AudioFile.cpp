#include "sources/AudioFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "codecs/CodecDiscovery.h"
#include "codecs/CodecDll.h"
#include "core/EngineFrame.h"
#include "core/StringIds.h"
#include "qdclip/ClipFile.h"
#include "qdclip/ClipFormat.h"
#include "sources/AuParser.h"
#include "sources/SameFileRewrite.h"
#include "sources/WaveParser.h"

namespace {

constexpr std::size_t kDescriptionBuffer = 260;

bool IsSupportedRate(std::uint32_t rate) { return rate == 8000 || rate == 11025 || rate == 22050 || rate == 44100; }

// A width or channel count as the format fields give it: the low byte, as a signed byte.
std::uint16_t LowByteWidened(int value) {
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<std::int8_t>(value & 0xFF)));
}

enum class DataFit { Fits, WrongLength, TooLong };

// Whether the data length the header gives fits in the file after its data start, and in a position here.
DataFit FitOfData(CClipFile& file) {
    CByteStream* stream = file.Stream();
    if (stream == nullptr || file.SeekToDataStart() != CLIPERR_NONE) return DataFit::WrongLength;
    const std::int64_t start = stream->Tell();
    if (start < 0 || stream->Seek(0, QD_SEEK_END) != CLIPERR_NONE) return DataFit::WrongLength;
    const std::int64_t length = stream->Tell();
    const std::int64_t data = file.GetDataLength();
    if (start + data > length) return DataFit::WrongLength;
    return data <= INT32_MAX ? DataFit::Fits : DataFit::TooLong;
}

// The open file's length in 64 bits: mmio's positions end short of 2 GiB.
std::int64_t FileLength(plat::HMMIO file) { return std::max<std::int64_t>(plat::mmioFileLength(file), 0); }

// Places the file at its first audio: false when its data cannot be reached.
bool RewindToData(CClipFile& file) {
    std::uint32_t actual = 0;
    return file.SeekToDataStart() == CLIPERR_NONE && file.SeekTime(0, actual) != CLIPERR_IO;
}

} // namespace

CAudioFile::CAudioFile(const char* path, CAudioFileOwner* owner, plat::BOOL readWrite) : m_owner(owner) {
    if (owner == nullptr) {
        Report(IDS_INTERNAL_ERROR);
        m_state = kReported;
        return;
    }
    m_frame = owner->GetEngineFrame();
    m_interleaved = m_frame && m_frame->IsErrorCorrectionOn() ? plat::TRUE : plat::FALSE;
    std::memcpy(m_codecId, "    ", 5);
    m_state = kNotUsable;
    m_writeVersion = owner->GetPreferredFileVersion() == 3 ? 3 : 4;
    m_path = path ? path : "";
    Open(readWrite);
}

CAudioFile::~CAudioFile() { Close(); }

CAudioFile::DiskEntry CAudioFile::LookAt(const std::string& path) {
    struct stat s {};
    if (path.empty() || ::stat(path.c_str(), &s) != 0) return {};
    return DiskEntry{true, static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino), s.st_size,
                     static_cast<std::int64_t>(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec};
}

void CAudioFile::Open(plat::BOOL readWrite) {
    Close();
    // Looked at before the opening: a file put there meanwhile differs from this look, and is opened at the
    // next CheckExists.
    m_opened = LookAt(m_path);
    m_openedReadWrite = readWrite;
    // Only a destination is opened for writing: through another user's link it is not opened at all, so that
    // nothing of what the link leads to is read or drawn (the run then refuses the link with its message).
    if (readWrite && IsRefusedLink(m_path)) {
        m_state = kNotFound;
        return;
    }
    // Any length the system takes will do; nothing here cuts the path.
    m_mmio = plat::mmioOpen(m_path.c_str(), nullptr,
                            (readWrite ? plat::MMIO_READWRITE : plat::MMIO_READ) | plat::MMIO_ALLOCBUF);
    if (m_mmio == nullptr) {
        m_state = kNotFound;
        return;
    }
    m_fileLength = FileLength(m_mmio);
    m_dataEnd = static_cast<std::int32_t>(std::min<std::int64_t>(m_fileLength, INT32_MAX));
    m_position = m_dataEnd;
    m_bigEndianSamples = false;
    if (!ParseWave() && !ParseAu() && !OpenCompressed()) {
        // Not audio this class knows; the file stays open for a raw format.
        m_state = kNotUsable;
        // Raw samples would run to the file's end, past what a position here reaches.
        if (plat::mmioPastLastPosition(m_fileLength) && !readWrite) {
            Report(IDS_CANNOT_READ_FILE, m_path);
            m_state = kReported;
        }
        return;
    }
    if (m_state == kCompressed || readWrite) {
        plat::mmioFlush(m_mmio, 0);
        plat::mmioClose(m_mmio, 0);
        m_mmio = nullptr;
    }
    if (readWrite && m_state == kCompressed) {
        delete m_compressedFile;
        m_compressedFile =
            OpenFileWithMode(m_path.c_str(), QD_O_RDWR | QD_O_BINARY, static_cast<std::uint16_t>(m_writeVersion));
        if (m_compressedFile == nullptr || !RewindToData(*m_compressedFile)) {
            delete m_compressedFile;
            m_compressedFile = nullptr;
            Report(IDS_CANNOT_CREATE_FILE, m_path);
            m_state = kReported;
            return;
        }
    }
    if (m_state == kCompressed) m_dataEnd = static_cast<std::int32_t>(m_compressedFile->GetBytesWritten());
    if (m_state != kReported) ValidateFormat(readWrite ? plat::FALSE : plat::TRUE);
}

void CAudioFile::Close() {
    delete m_compressedFile;
    m_compressedFile = nullptr;
    if (m_mmio != nullptr) {
        plat::mmioFlush(m_mmio, 0);
        plat::mmioClose(m_mmio, 0);
        m_mmio = nullptr;
    }
}

void CAudioFile::CheckExists() {
    if (m_path.empty() || LookAt(m_path) == m_opened) return;
    Open(m_openedReadWrite);
}

plat::BOOL CAudioFile::ValidateFormat(plat::BOOL report) {
    std::uint32_t failure = 0;
    if (m_channels != 1) {
        failure = IDS_NOT_MONO;
    } else if (!IsSupportedRate(m_sampleRate)) {
        failure = IDS_UNSUPPORTED_RATE;
    } else if (m_bits != 8 && m_bits != 16) {
        failure = IDS_UNSUPPORTED_WIDTH;
    }
    if (failure == 0) return plat::TRUE;
    if (report) {
        Report(failure);
        m_state = kReported;
    } else {
        m_state = kNotUsable;
    }
    return plat::FALSE;
}

plat::BOOL CAudioFile::ParseWave() {
    if (m_mmio == nullptr) return plat::FALSE;
    WaveHeader header;
    switch (ParseWaveHeader(m_mmio, m_fileLength, header)) {
    case WaveParse::NotWave:
        return plat::FALSE;
    case WaveParse::WrongLength:
        Report(IDS_WRONG_LENGTH);
        m_state = kReported;
        return plat::TRUE;
    case WaveParse::TooLong:
        Report(IDS_CANNOT_READ_FILE, m_path);
        m_state = kReported;
        return plat::TRUE;
    case WaveParse::NotPcm:
        m_dataStart = header.dataStart;
        m_dataEnd = header.dataEnd;
        Report(IDS_NOT_PCM_WAVE);
        m_state = kReported;
        return plat::TRUE;
    case WaveParse::Recognised:
        break;
    }
    m_dataStart = header.dataStart;
    m_dataEnd = header.dataEnd;
    m_bits = header.bits;
    m_channels = header.channels;
    m_sampleRate = header.sampleRate;
    m_state = kPcm;
    return plat::TRUE;
}

plat::BOOL CAudioFile::ParseAu() {
    if (m_mmio == nullptr) return plat::FALSE;
    AuHeader header;
    switch (ParseAuHeader(m_mmio, m_fileLength, header)) {
    case AuParse::NotAu:
        return plat::FALSE;
    case AuParse::WrongLength:
        Report(IDS_WRONG_LENGTH);
        m_state = kReported;
        return plat::TRUE;
    case AuParse::TooLong:
        Report(IDS_CANNOT_READ_FILE, m_path);
        m_state = kReported;
        return plat::TRUE;
    case AuParse::UnknownEncoding:
        // Samples this source cannot widen: the message names what they are, so that one knows what to
        // convert the file from.
        Report(IDS_UNSUPPORTED_AU_ENCODING, AuEncodingName(header.encoding));
        m_state = kReported;
        return plat::TRUE;
    case AuParse::Recognised:
        break;
    }
    m_dataStart = header.dataStart;
    m_dataEnd = header.dataEnd;
    m_sampleRate = header.sampleRate;
    // Any count but one stays one that is not mono.
    m_channels = static_cast<std::uint16_t>(std::min<std::uint32_t>(header.channels, UINT16_MAX));
    if (header.encoding == kAuLinear16) {
        m_bits = 16;
        m_bigEndianSamples = true;
        m_state = kPcm;
    } else {
        m_bits = 8;
        m_state = kMuLaw;
    }
    return plat::TRUE;
}

plat::BOOL CAudioFile::OpenCompressed() {
    delete m_compressedFile;
    m_compressedFile = OpenFileForReading(m_path.c_str());
    if (m_compressedFile == nullptr) return plat::FALSE;
    CClipFile& file = *m_compressedFile;
    if (const DataFit fit = FitOfData(file); fit != DataFit::Fits) {
        // Its data would be read as ended at once or cut short, or it reaches past what a position here counts.
        delete m_compressedFile;
        m_compressedFile = nullptr;
        if (fit == DataFit::TooLong) {
            Report(IDS_CANNOT_READ_FILE, m_path);
        } else {
            Report(IDS_WRONG_LENGTH);
        }
        m_state = kReported;
        return plat::TRUE;
    }
    m_channels = file.GetChannels();
    m_bits = file.GetBits();
    m_sampleRate = file.GetRateFixed() / 65536;
    char text[kDescriptionBuffer];
    file.GetTitle(text, sizeof text);
    m_title = text;
    file.GetAuthor(text, sizeof text);
    m_author = text;
    file.GetCopyright(text, sizeof text);
    m_copyright = text;
    const std::uint8_t flags = file.GetFlags();
    m_selectiveRecord = (flags & CLIPFLAG_SELECTIVE_RECORD) ? plat::TRUE : plat::FALSE;
    m_velluto = (flags & CLIPFLAG_VELLUTO) ? plat::TRUE : plat::FALSE;
    char id[8] = {};
    std::uint16_t flavor = 0;
    file.GetCodec(flavor, id);
    m_codecFlavor = flavor;
    std::memcpy(m_codecId, id, 4);
    m_codecId[4] = '\0';
    if (m_codec == nullptr || m_codec->GetFlavor() != flavor) m_codec = m_frame ? m_frame->FindCodec(flavor) : nullptr;
    m_readVersion = file.GetVersion();
    std::uint8_t interleaved = 0;
    file.GetInterleaveParams(m_units, m_unitBytes, interleaved);
    m_interleaved = interleaved != 0 ? plat::TRUE : plat::FALSE;
    // A file whose data cannot be reached is no source.
    if (!RewindToData(file)) {
        delete m_compressedFile;
        m_compressedFile = nullptr;
        return plat::FALSE;
    }
    // The delivered codec's files pair with its plug-in by the file-name tag, whatever the header holds.
    if (flavor == 1) std::memcpy(m_codecId, kFlavor1CodecId, sizeof kFlavor1CodecId);
    // Of a flavor two plug-ins share, the one the file's codec id names decodes it.
    if (m_frame != nullptr && (m_codec == nullptr || !m_codec->MatchesCodecId(m_codecId))) {
        if (CCodecDll* named = FindCodecById(m_frame->FindCodec(flavor), flavor, m_codecId)) m_codec = named;
    }
    m_dataStart = 0;
    m_position = 0;
    m_state = kCompressed;
    return plat::TRUE;
}

plat::BOOL CAudioFile::SetPcmFormat(unsigned rate, int bits, int state) {
    m_bits = LowByteWidened(bits);
    m_sampleRate = rate;
    m_state = state;
    m_channels = 1;
    m_dataStart = 0;
    return ValidateFormat(plat::TRUE);
}

void CAudioFile::SetCodec(CCodecDll* codec, plat::BOOL encode) {
    if (codec != nullptr) {
        m_codec = codec;
        m_writeVersion = VersionForFlavor(codec->GetFlavor());
    }
    if (m_codec == nullptr) return;
    if (encode) {
        m_interleaved = m_frame && m_frame->IsErrorCorrectionOn() ? plat::TRUE : plat::FALSE;
        if (m_codec->GetFlavor() == 1 || m_writeVersion == 3) m_interleaved = plat::FALSE;
    }
    m_codec->QueryBlockSizes();
    m_ratioNumerator = m_codec->GetInBlockBytes();
    m_ratioDenominator = m_codec->GetOutBlockBytes();
    if (m_ratioNumerator <= 0 || m_ratioDenominator <= 0) {
        m_ratioNumerator = 1;
        m_ratioDenominator = 1;
    } else if (m_ratioNumerator % m_ratioDenominator == 0) {
        m_ratioNumerator /= m_ratioDenominator;
        m_ratioDenominator = 1;
    }
    m_codec->GetCodecId(m_codecId);
    m_codecId[4] = '\0';
    m_codecFlavor = static_cast<std::uint16_t>(m_codec->GetFlavor() & 0xFF);
    m_codecPcmBytes = m_codec->GetInBlockBytes();
    m_codecCodedBytes = m_codec->GetOutBlockBytes();
}

plat::BOOL CAudioFile::IdentifyOpenFile(qdbase::FileId& id) {
    const int descriptor = m_compressedFile ? m_compressedFile->GetStreamDescriptor() : -1;
    const bool known = descriptor >= 0 ? qdbase::IdentifyDescriptor(descriptor, id)
                                       : !m_path.empty() && qdbase::IdentifyPath(m_path.c_str(), id);
    return known ? plat::TRUE : plat::FALSE;
}
