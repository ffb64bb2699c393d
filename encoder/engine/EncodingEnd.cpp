// Ending a run: the stop request, the last interleave group, draining live input and the server, finishing
// the destination and putting it in place (the same-file rewrite too), and putting the view back.
#include <algorithm>
#include <cstring>
#include <string>

#include "codecs/CodecDll.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "engine/EncodingEngine.h"
#include "engine/EngineIds.h"
#include "engine/LiveSource.h"
#include "engine/RunFrame.h"
#include "engine/ServerDestination.h"
#include "engine/SignalPanel.h"
#include "player/DispatchPendingMessages.h"
#include "sources/AudioFile.h"
#include "sources/SameFileRewrite.h"

namespace {

// One wait of the server drain on the event loop.
constexpr plat::DWORD kDrainWaitMs = 50;

} // namespace

plat::LRESULT CEncodingEngine::OnRecorderBufferReady(plat::WPARAM, plat::LPARAM) {
    ++m_recordedBuffers;
    return 0;
}

void CEncodingEngine::StopEncoding() {
    if (!m_encoding) return;
    m_stopRun = plat::TRUE;
    CAudioFile* source = Source();
    if (source == nullptr || !source->IsAtEnd()) {
        m_aborted = plat::TRUE;
        // A user who stops a batch run keeps its window; the stop that a run's own end sends (a failure, a
        // start that failed) is none, and the program still ends with the run.
        if (m_run.sourceIsFile && !m_sendingEndStop) m_view.GetRunFrame().ClearBatchMode();
    }
    // Nothing of a file run needs draining.
    if (m_run.sourceIsFile && m_run.destinationIsFile) m_view.GetRunFrame().SetStopRequested(plat::FALSE);
}

void CEncodingEngine::OnEncodingComplete() {
    CAudioFile* source = Source();
    CAudioFile* destination = Destination();
    if (destination && destination->IsInterleaved() && !m_sourceIsCompressed && m_pSampleBuffer) {
        // The last group of the file is completed with coded silence.
        std::memset(m_pSampleBuffer.get(), 0, static_cast<std::size_t>(m_sampleBufferBytes));
        while (!destination->IsUnitEmpty()) {
            if (destination->EncodeAndWrite(m_pSampleBuffer.get(), m_sampleBufferBytes, plat::FALSE) <= 0) {
                m_runFailed = plat::TRUE;
                break;
            }
        }
    }
    const bool ended = !m_run.sourceIsFile || (source && source->IsAtEnd());
    const bool reported = (source && source->GetState() == CAudioFile::kReported) ||
                          (destination && destination->GetState() == CAudioFile::kReported);
    if (ended && !reported && !m_runFailed) m_terminated = plat::FALSE;
    StopPlayback();
    if (CSignalPanel* input = m_view.GetInputPanel()) input->UseNormalRedrawStep();
    if (CSignalPanel* output = m_view.GetOutputPanel()) output->UseNormalRedrawStep();
    EndEncoding();
}

void CEncodingEngine::EndEncoding() {
    CRunFrame& frame = m_view.GetRunFrame();
    if (m_encoding && (!m_run.sourceIsFile || !m_run.destinationIsFile)) frame.SetStopRequested(plat::TRUE);
    if (!m_aborted) {
        m_sendingEndStop = true;
        frame.SendStopEncoding();
        m_sendingEndStop = false;
    }
    if (!m_encoding) {
        frame.SetStopRequested(plat::FALSE);
        frame.OnRunEnded(plat::FALSE);
        return;
    }
    m_finishing = true;
    UpdateStatistics(plat::TRUE);
    CAudioFile* source = Source();
    if (source) source->Finish(plat::FALSE);
    DrainLiveInput();

    if (CAudioFile* destination = Destination()) {
        destination->Finish(plat::TRUE);
        destination->SetLiveHeader(plat::FALSE);
        // A finishing step that failed has been reported: the file is not complete.
        if (destination->GetState() == CAudioFile::kReported) m_terminated = plat::TRUE;
    }
    if (CCodecDll* codec = m_view.GetChosenCodec()) {
        if (!m_sourceIsCompressed) codec->FreeEncoder();
        codec->FreeDecoder();
    }
    m_recordedBuffers = 0;
    m_pSampleBuffer.reset();
    m_sampleBufferBytes = 0;
    if (DisplayOn()) {
        if (CSignalPanel* input = m_view.GetInputPanel()) input->SetPosition(-1);
        if (CSignalPanel* output = m_view.GetOutputPanel()) output->SetPosition(-1);
    }
    PutDestinationInPlace();
    DrainServer();

    m_encoding = plat::FALSE;
    frame.SetStopRequested(plat::FALSE);
    frame.UpdateToolBar();
    RedrawAborted();
    if (CAudioFile* destination = Destination()) destination->SetSameFile(plat::FALSE);
    ResetRunFields();
    if (m_run.destinationIsFile) {
        if (CAudioFile* destination = Destination()) destination->Close();
    }
    m_view.UpdateControls();
    frame.SetStatusText(m_terminated ? IDS_ENCODING_TERMINATED : IDS_STATUS_FINISHED);
    m_view.SetFocusToControl(kSourceFileTabId);
    m_finishing = false;
    frame.OnRunEnded(m_terminated ? plat::FALSE : plat::TRUE);
    if (m_view.IsCloseWhenStopped()) frame.PostClose();
}

void CEncodingEngine::DrainLiveInput() {
    CLiveSource* live = LiveSource();
    if (live == nullptr) return;
    CRunFrame& frame = m_view.GetRunFrame();
    CAudioFile* source = Source();
    // Buffers recorded before the stop are still coded, as long as the user waits for them.
    while (m_recordedBuffers > 0 && !source->IsAtEnd() && frame.IsStopRequested()) {
        ProcessBlock();
        if (!frame.PumpMessages()) break;
        frame.CheckStopTimeout();
    }
    live->DestroyRecorder();
    // Buffers left behind, or a recording that ended on one it could not hand out: the run did not complete.
    if (m_recordedBuffers > 0 || live->IsCutShort()) m_terminated = plat::TRUE;
}

bool CEncodingEngine::RunFailed() const {
    const CAudioFile* source = Source();
    const CAudioFile* destination = Destination();
    return m_runFailed || (source && source->GetState() == CAudioFile::kReported) ||
           (destination && destination->GetState() == CAudioFile::kReported);
}

void CEncodingEngine::PutDestinationInPlace() {
    CAudioFile* destination = Destination();
    if (!m_run.destinationIsFile || destination == nullptr) return;
    const std::string temporary = destination->GetTempFilePath();
    if (temporary.empty()) return;
    const TemporaryFileId temporaryId = destination->GetTempFileId();
    CAudioFile* source = Source();
    const bool same = source && destination->IsSameFile();
    const std::string target = same ? m_run.sourcePath : destination->GetPath();
    if (same) source->Close();
    destination->Close();
    if (RunFailed()) {
        // What a failed run wrote is not what its source holds (the failure has been reported): nothing of it
        // takes the target's name, and a file there stays as it was.
        RemoveTemporaryFile(temporary, temporaryId);
    } else if (m_terminated && m_view.GetRunFrame().IsEndingProgram()) {
        KeepPartBeside(temporary, temporaryId, target);
    } else if (m_terminated && same) {
        // A source is rewritten only by a complete run.
        RemoveTemporaryFile(temporary, temporaryId);
    } else {
        std::string kept;
        const PlaceEnd end =
            ReplaceFileWith(temporary, temporaryId, target, same && m_rewritten ? &m_rewrittenId : nullptr, kept);
        if (end != PlaceEnd::kPlaced) {
            ReportUnplaced(end, same, target, kept);
            m_terminated = plat::TRUE;
        }
    }
    if (same) source->Reopen(plat::FALSE);
    destination->Reopen(plat::TRUE);
}

void CEncodingEngine::ReportUnplaced(PlaceEnd end, bool same, const std::string& target, const std::string& kept) {
    // A result that did not reach the disk is a failed write, and gone; one that missed the name is named
    // where it stays.
    const plat::HWND owner = m_view.GetOwnerWindow();
    if (end == PlaceEnd::kNotWritten) {
        ReportError(owner, IDS_CANNOT_WRITE_FILE, target);
    } else if (kept.empty()) {
        ReportError(owner, same ? IDS_CANNOT_REWRITE_FILE : IDS_CANNOT_CREATE_FILE, target);
    } else {
        ReportError(owner, end == PlaceEnd::kChanged ? IDS_CHANGED_DURING_RUN : IDS_RESULT_NOT_PLACED, target, kept);
    }
}

void CEncodingEngine::KeepPartBeside(const std::string& temporary, const TemporaryFileId& id,
                                     const std::string& target) {
    // Named in full in the message: the temporary file's folder may be a relative one. Where no name beside
    // the earlier file could be made, the part stays in the temporary file, which the message names.
    std::string kept;
    if (KeepPartOf(temporary, id, target, kept) == PlaceEnd::kNotWritten) {
        ReportError(m_view.GetOwnerWindow(), IDS_CANNOT_WRITE_FILE, target);
    } else if (!kept.empty()) {
        ReportError(m_view.GetOwnerWindow(), IDS_PART_KEPT_BESIDE, kept);
    }
}

void CEncodingEngine::DrainServer() {
    CServerDestination* server = ServerDestination();
    if (server == nullptr) return;
    CRunFrame& frame = m_view.GetRunFrame();
    if (server->IsSending()) frame.SetStatusText(IDS_STATUS_SENDING);
    while (server->IsSending() && frame.IsStopRequested()) {
        if (!WaitAndDispatchMessages(kDrainWaitMs)) break;
        frame.CheckStopTimeout();
    }
    // Still sending, or failed while it drained (reported): the stream did not end complete.
    CAudioFile* destination = Destination();
    if (server->IsSending() || (destination && destination->GetState() == CAudioFile::kReported)) {
        m_terminated = plat::TRUE;
    }
    m_view.DeleteDestination();
}

void CEncodingEngine::RedrawAborted() {
    if (!m_aborted) return;
    CAudioFile* source = Source();
    CAudioFile* destination = Destination();
    CSignalPanel* input = m_view.GetInputPanel();
    CSignalPanel* output = DisplayOn() ? m_view.GetOutputPanel() : nullptr;
    const bool same = destination && destination->IsSameFile();
    if (same && source && input) {
        m_view.SetDrawingSignal(plat::TRUE);
        if (DisplayOn()) {
            source->DrawSignal(input->GetColumns(), static_cast<unsigned>(input->GetColumnCount()), input, 0,
                               plat::FALSE);
        }
        input->SetPosition(-1);
        m_view.SetDrawingSignal(plat::FALSE);
    }
    if (destination && output) {
        m_view.SetDrawingSignal(plat::TRUE);
        if (same && input && input->GetColumns() && output->GetColumns()) {
            const int count = std::min(input->GetColumnCount(), output->GetColumnCount());
            if (count > 0) std::memcpy(output->GetColumns(), input->GetColumns(), 2u * static_cast<unsigned>(count));
            output->SetPosition(output->GetColumnCount() - 1);
        } else {
            destination->DrawSignal(output->GetColumns(), static_cast<unsigned>(output->GetColumnCount()), output, 0,
                                    plat::FALSE);
        }
        output->SetPosition(-1);
        m_view.SetDrawingSignal(plat::FALSE);
    }
    m_aborted = plat::FALSE;
}

void CEncodingEngine::ResetRunFields() {
    CSignalPanel* input = m_view.GetInputPanel();
    CSignalPanel* output = m_view.GetOutputPanel();
    CRunFields& fields = m_view.GetRunFields();
    if (!m_run.sourceIsFile) {
        m_view.ResetSourceItems();
    } else if (input && !DisplayOn()) {
        input->Reset(plat::FALSE);
        input->RemoveField(fields.recordingBuffers);
        input->RemoveField(fields.sendingBuffers);
        input->RemoveField(fields.position);
        fields.recordingBuffers = fields.sendingBuffers = fields.position = nullptr;
    } else if (input) {
        input->RemoveField(fields.position);
        fields.position = nullptr;
    }
    if (!m_run.destinationIsFile) {
        m_view.ResetDestinationItems(plat::FALSE);
    } else if (output && DisplayOn()) {
        output->RemoveField(fields.complete);
        fields.complete = nullptr;
    }
}
