// Loading the capture plug-in, the recording format, the start and stop of the recording, and the audio file
// operations that a live source answers without a file.
#include "live/LiveInput.h"

#include <algorithm>

#include "codecs/CodecDll.h"
#include "core/StringIds.h"
#include "engine/EngineIds.h"
#include "plat/module.h"
#include "sources/DestinationOwner.h"

namespace {

constexpr int kSecondsPerMinute = 60;

} // namespace

CLiveInput::CLiveInput(int sampleRate, int bitsPerSample, CDestinationOwner* owner)
        : CAudioFile("", owner, plat::FALSE) {
    m_sampleRate = static_cast<std::uint32_t>(sampleRate);
    m_bits = static_cast<std::uint16_t>(static_cast<std::int8_t>(bitsPerSample));
    m_channels = 1;
    if (m_state == kReported) return;
    if (!LoadPlugin()) {
        Fail(IDS_NO_LIVE_INPUT_LIBRARY);
        return;
    }
    const auto bytesPerSample = static_cast<plat::WORD>(m_bits / 8);
    const plat::WAVEFORMATEX format{
        plat::WAVE_FORMAT_PCM, 1, m_sampleRate, m_sampleRate * bytesPerSample, bytesPerSample, m_bits, 0};
    // Only 8 and 16 bits become 16-bit samples.
    if ((m_bits != 8 && m_bits != 16) || !m_functions.setWaveFormat(&format)) {
        Fail(IDS_LIVE_FORMAT_REFUSED);
        return;
    }
    m_state = kPcm;
}

CLiveInput::~CLiveInput() { UnloadPlugin(); }

void CLiveInput::Fail(std::uint32_t messageId) {
    Report(messageId);
    m_state = kReported;
}

bool CLiveInput::LoadPlugin() {
    char directory[plat::MAX_PATH];
    const plat::UINT length = plat::GetSystemDirectory(directory, sizeof directory);
    if (length == 0 || length >= sizeof directory) return false;
    const std::string path = std::string(directory) + "/" + kPluginName;
    m_module = plat::LoadLibraryA(path.c_str());
    if (m_module == nullptr) return false;
    return plat::BindExports(m_module, m_functions.Table());
}

void CLiveInput::UnloadPlugin() {
    if (m_module == nullptr) return;
    // A recording still going must not outlive the code that takes its buffers back.
    if (m_recorderHeld) DestroyRecorder();
    plat::FreeLibrary(m_module);
    m_module = nullptr;
    m_functions = {};
}

void CLiveInput::DrawSignal(signed char* columns, unsigned count, CProgressPanel*, int first, plat::BOOL) {
    if (columns != nullptr) {
        const auto from = static_cast<std::size_t>(std::max(first, 0)) * 2;
        std::fill(columns + from, columns + from + 2 * static_cast<std::size_t>(count), static_cast<signed char>(0));
    }
    const std::int64_t bytesPerMinute =
        static_cast<std::int64_t>(m_bits / 8) * m_sampleRate * kSecondsPerMinute * m_minutesShown;
    SetProgressRange(static_cast<int>(std::min<std::int64_t>(bytesPerMinute, INT32_MAX)), static_cast<int>(count));
}

void CLiveInput::Start(plat::BOOL) {
    CDestinationOwner* view = m_destinationOwner;
    CCodecDll* codec = view ? view->GetChosenCodec() : nullptr;
    if (m_functions.startRecording == nullptr || view == nullptr || codec == nullptr || !codec->IsEncoderActive()) {
        m_state = kReported;
        return;
    }
    const std::uint32_t halfSecond = m_bits == 16 ? m_sampleRate : m_sampleRate / 2;
    const std::int32_t inBlock = codec->GetInBlockBytes();
    if (inBlock <= 0) {
        Fail(IDS_LIVE_START_ERROR);
        return;
    }
    const auto n = static_cast<std::uint32_t>(inBlock);
    const std::uint32_t block = n >= halfSecond ? n : (halfSecond + n - 1) / n * n;
    if (!m_functions.startRecording(m_owner->GetOwnerWindow(), WM_RECORDER_BUFFER_READY, block)) {
        // Also after a box of the recorder's own, which says why its start steps failed.
        Fail(IDS_LIVE_START_ERROR);
        return;
    }
    m_blockBytes = block;
    // The codec's input block holds 16-bit samples: as 8-bit input it is half as many bytes.
    m_frameBytes = m_bits == 8 ? std::max<std::uint32_t>(n / 2, 1) : n;
    m_recorderHeld = true;
}

void CLiveInput::Finish(plat::BOOL) {
    if (m_functions.stopRecording) m_functions.stopRecording();
}

int CLiveInput::Seek(int, int) { return m_position; }

int CLiveInput::Read(void*, int) { return 0; }

int CLiveInput::Write(const void*, int) { return 0; }
