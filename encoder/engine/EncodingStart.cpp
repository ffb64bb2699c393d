// Starting a run: the checks of the form in their order, the codec binding, the destination's and the
// source's start, the sample buffer and timer 139.
#include <cstring>
#include <new>

#include "codecs/CodecDll.h"
#include "core/DecimalText.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "engine/EncodingEngine.h"
#include "engine/EngineIds.h"
#include "engine/LiveSource.h"
#include "engine/RunFrame.h"
#include "engine/SignalPanel.h"
#include "sources/AudioFile.h"
#include "sources/SameFileRewrite.h"

// Set just before the timer starts and cleared when the timer fails or this engine is destroyed,
// so the callback only sees an engine whose run it drives.
CEncodingEngine* g_pEncodingEngine = nullptr;
plat::BOOL g_inEncodingTimer = plat::FALSE;

namespace {

constexpr char kZeroPosition[] = "00:00:00.0";
constexpr char kZeroTime[] = "00:00:00";
constexpr char kZeroPercent[] = "  0% ";

} // namespace

CEncodingEngine::CEncodingEngine(CEngineView& view) : m_view(view) {}

CEncodingEngine::~CEncodingEngine() {
    // The owner window used here is the one SetTimer was given.
    if (m_timerId != 0) plat::KillTimer(m_view.GetOwnerWindow(), m_timerId);
    // Cleared only if it points here, so another engine's registration is left alone.
    if (g_pEncodingEngine == this) g_pEncodingEngine = nullptr;
}

void CEncodingEngine::OnStartEncoding() {
    if (m_encoding || m_finishing) {
        // A request that reaches the view while its run ends is refused, and the frame leaves the run state
        // it entered for it; a run still going on is not disturbed.
        if (m_finishing || m_stopRun) {
            m_view.GetRunFrame().SendStopEncoding();
            // When only the end of a run is in progress, nothing else will clear the stop state
            // the frame entered for this request.
            if (!m_encoding) m_view.GetRunFrame().SetStopRequested(plat::FALSE);
        }
        return;
    }
    // EndEncoding with no run going only sends the frame its stop and reports the run as not
    // completed, so a refused start leaves the frame idle.
    if (!m_view.ReadForm()) {
        EndEncoding();
        return;
    }
    // This is true only while the checks run, for callers of IsPreparingRun.
    m_preparingRun = plat::TRUE;
    m_view.SetKeepStatus(plat::FALSE);
    const bool ready = CheckRunStart();
    m_preparingRun = plat::FALSE;
    if (!ready) {
        EndEncoding();
        return;
    }

    CRunFrame& frame = m_view.GetRunFrame();
    // The snapshot is taken after the checks, which commit the paths and may change the settings.
    m_run = m_view.GetRunSettings();
    CAudioFile* source = Source();
    // A coded source is copied frame by frame instead of being encoded.
    m_sourceIsCompressed = m_run.sourceIsFile && source && source->GetState() == CAudioFile::kCompressed;
    m_recordedBuffers = 0;
    // From here a stop is the run's: one that comes before its first step ends it there.
    m_stopRun = plat::FALSE;
    m_encoding = plat::TRUE;
    // This starts as terminated; only OnEncodingComplete clears it, and only when the source
    // reached its end with nothing reported or failed.
    m_terminated = plat::TRUE;
    m_runFailed = plat::FALSE;
    m_view.UpdateControls();
    m_view.SetFocusToControl(kInputPanelId);
    frame.SetStatusText(m_sourceIsCompressed ? IDS_STATUS_COPYING : IDS_STATUS_ENCODING);

    CRunFields& fields = m_view.GetRunFields();
    CSignalPanel* input = m_view.GetInputPanel();
    CSignalPanel* output = DisplayOn() ? m_view.GetOutputPanel() : nullptr;
    // The position field exists only for a file source; ResetRunFields removes these fields when
    // the run ends.
    if (m_run.sourceIsFile && input) {
        fields.position = input->AddField(LoadString(IDS_FIELD_CURRENT_POSITION), kZeroPosition);
    }
    if (CSignalPanel* panel = TimePanel()) {
        fields.encodingTime = panel->AddField(LoadString(IDS_FIELD_ENCODING_TIME), kZeroTime);
    }
    if (m_run.sourceIsFile && m_run.destinationIsFile && output) {
        // The percentage field appears only for a file-to-file run with the output shown.
        fields.complete = output->AddField(LoadString(IDS_FIELD_COMPLETE), kZeroPercent);
    }
    // Anything measured from this start time must divide the current tick count by 10 as well.
    m_startTime = plat::GetTickCount() / 10;
    BeginEncoding();
}

bool CEncodingEngine::CheckRunStart() {
    CRunSettings settings = m_view.GetRunSettings();
    if (settings.sourceIsFile) {
        // Committing the path may change the settings, so they are read again before the path is
        // checked.
        m_view.CommitSourcePath();
        settings = m_view.GetRunSettings();
        if (settings.sourcePath.empty()) {
            ReportError(m_view.GetOwnerWindow(), IDS_ENTER_SOURCE_PATH);
            return false;
        }
        // A missing source object ends the attempt without a message from here.
        if (Source() == nullptr) return false;
    } else {
        const std::int32_t rate = ParseDecimalInt(settings.sampleRateText.c_str());
        // Live rates from 2000 to 50000 are accepted: "44100" passes, while "1000" and "60000" are
        // refused.
        if (rate < kLowestLiveRate || rate > kHighestLiveRate) {
            ReportError(m_view.GetOwnerWindow(), IDS_INVALID_SAMPLING_RATE);
            return false;
        }
    }
    // The codec is checked before the destination, so a missing encoder is reported before any
    // destination message.
    if (m_view.GetChosenCodec() == nullptr) {
        ReportError(m_view.GetOwnerWindow(), IDS_NO_ENCODER);
        return false;
    }
    if (!CheckDestination(settings)) return false;

    CRunFields& fields = m_view.GetRunFields();
    // The panels' fields are changed only after every form check has passed, so a refused start
    // leaves them as they were.
    if (DisplayOn()) {
        if (CSignalPanel* output = m_view.GetOutputPanel()) output->RemoveAllFields();
    } else if (CSignalPanel* input = m_view.GetInputPanel()) {
        input->RemoveField(fields.encodingTime);
        fields.encodingTime = nullptr;
    }
    // The settings are read again because CheckDestination may have committed the destination
    // path.
    settings = m_view.GetRunSettings();
    // The live source and the server destination are opened last, after every check; a failure of
    // either ends the attempt.
    if (!settings.sourceIsFile && !m_view.OpenLiveSource()) return false;
    if (!settings.destinationIsFile && !m_view.OpenServerDestination()) return false;
    return Source() != nullptr && Destination() != nullptr;
}

bool CEncodingEngine::CheckDestination(const CRunSettings& before) {
    const plat::HWND owner = m_view.GetOwnerWindow();
    // The destination path is committed using the earlier snapshot, and the settings are then read
    // again.
    if (before.destinationIsFile && !m_view.CommitDestinationPath()) return false;
    const CRunSettings settings = m_view.GetRunSettings();
    if (settings.destinationIsFile) {
        if (settings.destinationPath.empty()) {
            ReportError(owner, IDS_ENTER_DESTINATION_PATH);
            return false;
        }
    } else if (settings.host.empty()) {
        ReportError(owner, IDS_ENTER_SERVER_HOST);
        return false;
    } else if (settings.port < kLowestServerPort || settings.port > kHighestServerPort) {
        ReportError(owner, IDS_INVALID_SERVER_PORT);
        return false;
    } else if (settings.streamName.empty()) {
        ReportError(owner, IDS_ENTER_STREAM_NAME);
        return false;
    }
    CAudioFile* destination = Destination();
    if (settings.destinationIsFile && destination) {
        CAudioFile* source = Source();
        // One file by device and inode, whatever its name's spelling.
        const bool same = settings.sourceIsFile && source && IsSameFile(destination->GetPath(), source->GetPath());
        // Only coded frames are copied onto their own file; coding any other source there would put the coded
        // file in the place of the audio it codes.
        if (same && source->GetState() != CAudioFile::kCompressed) {
            ReportError(owner, IDS_DESTINATION_IS_SOURCE, destination->GetPath());
            return false;
        }
        // The flag is set either way, so a same-file flag left from an earlier run does not carry
        // over.
        destination->SetSameFile(same ? plat::TRUE : plat::FALSE);
        // The file read: at the end the rewrite takes its name only while it is still there.
        m_rewritten = same && source->IdentifyOpenFile(m_rewrittenId);
        // A prepare step that fails or reports an error ends the attempt.
        if (!destination->PrepareDestination() || destination->GetState() == CAudioFile::kReported) return false;
    }
    return true;
}

void CEncodingEngine::BeginEncoding() {
    CAudioFile* source = Source();
    CAudioFile* destination = Destination();
    CCodecDll* codec = m_view.GetChosenCodec();
    const plat::HWND owner = m_view.GetOwnerWindow();

    plat::BOOL encode = plat::TRUE;
    if (m_sourceIsCompressed) {
        encode = plat::FALSE;
        // A copy keeps the source's interleaving, since its frames are written unchanged.
        destination->SetInterleaved(source->IsInterleaved());
    }
    destination->SetCodec(codec, encode);
    m_resetPlayer = plat::TRUE;

    m_blockBytes = kBaseBlockBytes;
    const std::int32_t out = codec->GetOutBlockBytes();
    if (out > 0) {
        if (static_cast<std::uint32_t>(out) > m_blockBytes) m_blockBytes = static_cast<std::uint32_t>(out);
        // The block becomes a multiple of the codec's output block, at least one block: an output
        // block of 100 turns 240 into 200, an output block of 300 gives 300, and zero or less
        // keeps 240.
        m_blockBytes -= m_blockBytes % static_cast<std::uint32_t>(out);
    }
    auto inBytes = static_cast<std::int32_t>(m_blockBytes);
    auto outBytes = static_cast<std::int32_t>(m_blockBytes);
    m_outputColumn = -1;
    m_inputColumn = -1;
    m_liveBytesShown = 0;
    if (!m_run.sourceIsFile && DisplayOn()) {
        if (CSignalPanel* input = m_view.GetInputPanel()) {
            source->DrawSignal(input->GetColumns(), static_cast<unsigned>(input->GetColumnCount()), input, 0,
                               plat::FALSE);
        }
    }
    if (!m_sourceIsCompressed) {
        // InitEncoder may change inBytes and outBytes through the pointers.
        if (!codec->InitEncoder(static_cast<std::int32_t>(source->GetSampleRate()), 16, &inBytes, &outBytes)) {
            ReportError(owner, IDS_NO_ENCODER);
            EndEncoding();
            return;
        }
    } else if (codec->GetOutBlockBytes() != 0) {
        // A copy scales the input by the codec's ratio: 200 output bytes with an input block of
        // 320 and an output block of 100 give 640. The product is formed in 64 bits, and the zero
        // check prevents division by zero.
        inBytes = static_cast<std::int32_t>(static_cast<std::int64_t>(inBytes) * codec->GetInBlockBytes() /
                                            codec->GetOutBlockBytes());
    }
    // A decoder is needed only when the decoded output is shown.
    if (DisplayOn() && !codec->InitDecoder()) {
        ReportError(owner, IDS_NO_DECODER);
        EndEncoding();
        return;
    }
    destination->SetLiveHeader(!m_run.sourceIsFile || !m_run.destinationIsFile ? plat::TRUE : plat::FALSE);
    // StartObjects calls EndEncoding itself when it fails.
    if (!StartObjects(inBytes, outBytes)) return;

    CSignalPanel* input = m_view.GetInputPanel();
    CSignalPanel* output = DisplayOn() ? m_view.GetOutputPanel() : nullptr;
    if (input) input->SetPosition(-1);
    // A run always replaces the destination's contents, so the output panel starts empty.
    if (output) output->Reset(plat::FALSE);
    // OnEncodingComplete restores the normal redraw step.
    if (input) input->UseEncodingRedrawStep();
    if (output) output->UseEncodingRedrawStep();

    m_nowTick = 0;
    m_playStartTick = plat::GetTickCount();
    m_sourceMs = 0;
    // The playback choice is fixed for the run; StepsRunFree reads it.
    m_playing = m_view.IsPlayWhileEncoding();
    m_playingFilter = m_view.GetPlaybackFilter();

    // The engine is published before SetTimer, so the callback finds it at the first message.
    g_pEncodingEngine = this;
    m_timerId = plat::SetTimer(owner, IDT_ENCODING, kEncodingTimerPeriodMs, EncodingTimerProc);
    if (m_timerId == 0) {
        g_pEncodingEngine = nullptr;
        ReportError(owner, IDS_NO_ENCODING_TIMER);
        // Marking the run failed makes EndEncoding remove the temporary destination instead of
        // placing it.
        m_runFailed = plat::TRUE;
        EndEncoding();
    }
}

bool CEncodingEngine::StartObjects(std::int32_t inBytes, std::int32_t outBytes) {
    CAudioFile* source = Source();
    CAudioFile* destination = Destination();
    // The destination is started before the source; a reported state on either, or an input size
    // of zero or less, fails the run.
    destination->Start(plat::TRUE);
    source->Start(plat::FALSE);
    if (destination->GetState() == CAudioFile::kReported || source->GetState() == CAudioFile::kReported ||
        inBytes <= 0) {
        m_runFailed = plat::TRUE;
        EndEncoding();
        return false;
    }

    std::int64_t total = 0;
    if (m_run.sourceIsFile) {
        total = static_cast<std::int64_t>(source->GetDataEnd()) - source->GetDataStart();
        if (source->GetBits() == 8) total *= 2;
        if (!m_sourceIsCompressed) {
            // The total is the number of output bytes the progress runs to. For example, 10000
            // data bytes of an 8-bit source double to 20000; with an input block of 640, that is
            // 31 blocks plus 1 for the remainder, and with an output block of 200 the total is
            // 6400.
            const std::int64_t blocks = total / inBytes + (total % inBytes != 0 ? 1 : 0);
            total = static_cast<std::int64_t>(outBytes) * blocks;
        }
        // When appending, the existing data is added to the progress total.
        if (destination->IsAppending()) total += destination->GetDataEnd();
    } else if (const CLiveSource* live = LiveSource()) {
        // A live run estimates its total from the sample rate and the minutes shown: 8000 × 2 ×
        // 120 gives 1920000.
        total = static_cast<std::int64_t>(destination->GetSampleRate()) * live->GetMinutesShown() * 120;
    }
    // The total is capped to fit the int that SetProgressRange takes.
    const int range = static_cast<int>(total > INT32_MAX ? INT32_MAX : total);
    if (DisplayOn()) {
        if (CSignalPanel* output = m_view.GetOutputPanel()) {
            destination->SetProgressRange(range, output->GetColumnCount());
        }
    } else if (m_run.sourceIsFile) {
        if (CSignalPanel* input = m_view.GetInputPanel()) source->SetProgressRange(0, input->GetColumnCount());
    }
    // States are checked again after the progress ranges have been set.
    if (destination->GetState() == CAudioFile::kReported || source->GetState() == CAudioFile::kReported) {
        EndEncoding();
        return false;
    }

    // A buffer from an earlier run is reused only when its size equals inBytes.
    if (m_pSampleBuffer && m_sampleBufferBytes != inBytes) {
        m_pSampleBuffer.reset();
        m_sampleBufferBytes = 0;
    }
    if (!m_pSampleBuffer) {
        // With nothrow, a failed allocation gives null and a message instead of an exception, and
        // the size field stays 0.
        m_pSampleBuffer.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(inBytes)]);
        m_sampleBufferBytes = m_pSampleBuffer ? inBytes : 0;
        if (!m_pSampleBuffer) {
            ReportError(m_view.GetOwnerWindow(), IDS_NO_MEMORY);
            m_runFailed = plat::TRUE;
            EndEncoding();
            return false;
        }
    }
    return true;
}
