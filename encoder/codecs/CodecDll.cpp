/*
 * Wraps one codec plug-in library whose two bindings, encoder and decoder, share a single load.
 * The constructor probes the flavor and name and then unloads. Each Init loads again through Load
 * and binds the exports. Each Free, or a failed Init, unloads only when the other binding is off.
 * InitEncoder checks the flavor again and records the block sizes, which stay known after
 * FreeEncoder, so QueryBlockSizes and GetDecodeCapacity can use them. Encode and Decode do nothing
 * while their binding is off.
 */
#include "codecs/CodecDll.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/CodecId.h"
#include "core/EngineFrame.h"

namespace {

constexpr std::size_t kNameBuffer = 260;
// Block sizes a plug-in may report: Decode takes at most 64 KiB per call.
constexpr std::int32_t kLargestBlock = 0xFFFF;
// Bounds used by GetDecodeCapacity: the most frames counted per call, the fewest samples per
// frame, and the extra frames every capacity allows.
constexpr std::int32_t kMostFramesPerDecode = 32;
constexpr std::int32_t kContractSamplesPerFrame = 160;
constexpr std::int32_t kCarriedLostFrames = 3;

} // namespace

CCodecDll::CCodecDll(const char* path, const CEngineFrame* frame) : m_path(path ? path : ""), m_frame(frame) {
    // A library that fails to load leaves the flavor 0 and the name empty.
    if (!Load()) return;
    std::int32_t flavor = 0;
    std::string name;
    AskName(flavor, name);
    m_flavor = static_cast<std::uint16_t>(flavor & 0xFFFF);
    // A usable plug-in needs both a nonzero flavor and a name; AskName's zeroed buffer gives an
    // empty name when the plug-in writes none.
    if (m_flavor != 0) {
        m_name = name;
        if (m_name.empty()) m_flavor = 0;
    }
    Unload();
}

CCodecDll::~CCodecDll() {
    // Both active flags are set only after a successful Load, so an unloaded library has no
    // binding to end.
    if (m_module == nullptr) return;
    FreeDecoder();
    FreeEncoder();
    // Each Free unloads only when the other binding is off, so this catches a library still loaded
    // with neither binding active.
    if (m_module != nullptr) Unload();
}

bool CCodecDll::Load() {
    if (m_module != nullptr) return true;
    if (m_path.empty()) return false;
    m_module = plat::LoadLibraryA(m_path.c_str());
    // A library that lacks a required export is no plug-in, also when it was replaced after the probe.
    if (m_module != nullptr && !plat::BindExports(m_module, m_exports.Table(qdcodec::FreeExports::kOptional))) Unload();
    return m_module != nullptr;
}

void CCodecDll::Unload() {
    if (m_module != nullptr) plat::FreeLibrary(m_module);
    m_module = nullptr;
    // Entry points die with the library.
    plat::ClearExports(m_exports.Table());
}

void CCodecDll::AskName(std::int32_t& flavor, std::string& name) {
    std::array<char, kNameBuffer> buffer{};
    flavor = 0;
    m_exports.compressionName(&flavor, buffer.data());
    buffer.back() = '\0'; // a name that fills the buffer is cut, never read past it
    name = buffer.data();
}

plat::BOOL CCodecDll::FailEncoder() {
    // The library stays loaded while the decoder still uses it.
    if (!m_decoderActive) Unload();
    return plat::FALSE;
}

plat::BOOL CCodecDll::FailDecoder() {
    if (!m_encoderActive) Unload();
    return plat::FALSE;
}

plat::BOOL CCodecDll::InitEncoder(std::int32_t sampleRate, std::int32_t bitsPerSample, std::int32_t* inBytes,
                                  std::int32_t* outBytes) {
    std::int32_t in = 0;
    std::int32_t out = 0;
    if (m_encoderActive) {
        // The caller sizes its blocks from these; an active binding still answers.
        if (inBytes) *inBytes = m_inBlockBytes;
        if (outBytes) *outBytes = m_outBlockBytes;
        return plat::TRUE;
    }
    if (!Load()) return plat::FALSE;
    std::int32_t flavor = 0;
    std::string name;
    AskName(flavor, name);
    // The flavor must still be the probed one; a library replaced since the probe fails here.
    if (static_cast<std::uint16_t>(flavor & 0xFFFF) != m_flavor) return FailEncoder();
    if (m_exports.initEncoder(sampleRate, bitsPerSample, &in, &out) == -1) return FailEncoder();
    // Sizes that no buffer could follow end the start as a failure.
    if (in <= 0 || in > kLargestBlock / 2 || out <= 0 || out > kLargestBlock) {
        if (m_exports.freeEncoder) m_exports.freeEncoder();
        return FailEncoder();
    }
    in *= 2;
    m_inBlockBytes = in;
    m_outBlockBytes = out;
    if (inBytes) *inBytes = in;
    if (outBytes) *outBytes = out;
    m_encoderActive = plat::TRUE;
    return plat::TRUE;
}

void CCodecDll::Encode(const std::int16_t* input, std::uint8_t* output) {
    if (m_encoderActive && m_exports.encode) m_exports.encode(input, output);
}

void CCodecDll::FreeEncoder() {
    if (!m_encoderActive) return;
    m_encoderActive = plat::FALSE;
    if (m_exports.freeEncoder) m_exports.freeEncoder();
    if (m_module != nullptr && !m_decoderActive) Unload();
}

plat::BOOL CCodecDll::InitDecoder() {
    if (m_decoderActive) return plat::TRUE;
    // Returns TRUE without loading; m_decoderActive stays FALSE, so Decode writes nothing and
    // FreeDecoder has nothing to end.
    if (m_frame && m_frame->IsEncoding() && m_frame->IsDisplayOff()) return plat::TRUE;
    if (!Load()) return plat::FALSE;
    const DecoderFormat format{8000, 16, 1, 0};
    if (m_exports.initDecoder(&format) == -1) return FailDecoder();
    m_decoderActive = plat::TRUE;
    return plat::TRUE;
}

void CCodecDll::Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* out, std::int32_t* outBytes) {
    if (!m_decoderActive || m_exports.decode == nullptr) return;
    const std::uint32_t mask = m_flavor == 1 ? 0xFFFFFFFFu : 0u;
    std::uint16_t count = 0;
    // A negative length goes in as 0; only a zero return stores the count, so a failing call
    // leaves *outBytes untouched.
    if (m_exports.decode(data, static_cast<std::uint32_t>(std::max(length, 0)), out, &count, mask) == 0 && outBytes) {
        *outBytes = count;
    }
}

void CCodecDll::FreeDecoder() {
    if (!m_decoderActive) return;
    m_decoderActive = plat::FALSE;
    if (m_exports.freeDecoder) m_exports.freeDecoder();
    if (m_module != nullptr && !m_encoderActive) Unload();
}

plat::BOOL CCodecDll::MatchesCodecId(const char* id) const {
    if (id == nullptr) return plat::FALSE;
    const std::array<char, 4> own = CodecIdFromPath(m_path);
    return SameCodecId(id, own.data()) ? plat::TRUE : plat::FALSE;
}

void CCodecDll::GetCodecId(char* id) const {
    const std::array<char, 4> own = CodecIdFromPath(m_path);
    std::memcpy(id, own.data(), own.size());
}

void CCodecDll::QueryBlockSizes() {
    if (m_encoderActive) return;
    std::int32_t in = 0;
    std::int32_t out = 0;
    // The sizes stay recorded after FreeEncoder, which does not reset them; a failed start leaves
    // the earlier values.
    if (InitEncoder(8000, 16, &in, &out)) FreeEncoder();
}

std::size_t CCodecDll::GetDecodeCapacity(std::int32_t codedBytes) const {
    // Only the low 16 bits count, and a negative length counts as 0.
    const std::int32_t coded = codedBytes < 0 ? 0 : (codedBytes & 0xFFFF);
    const std::int32_t frames =
        m_outBlockBytes > 0 ? std::min(kMostFramesPerDecode, coded / m_outBlockBytes) : kMostFramesPerDecode;
    // An input block longer than 160 samples raises the per-frame count to its own length.
    const std::int32_t perFrame = std::max(kContractSamplesPerFrame, m_inBlockBytes / 2);
    // With 100 coded bytes, a 20-byte coded block and a 320-byte input block: 5 frames of 160
    // samples, (5 + 3) x 160 = 1280. With no coded block size known yet, 32 frames are assumed: 35
    // x 160 = 5600.
    return static_cast<std::size_t>(frames + kCarriedLostFrames) * static_cast<std::size_t>(perFrame);
}
