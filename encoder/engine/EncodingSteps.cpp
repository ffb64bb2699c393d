// The running part: timer 139, its steps with the playback pacing, one block from source to destination, and
// the statistics fields.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/FormatTime.h"
#include "core/StringIds.h"
#include "engine/EncodingEngine.h"
#include "engine/EngineIds.h"
#include "engine/LiveSource.h"
#include "engine/RunFrame.h"
#include "engine/ServerDestination.h"
#include "engine/SignalPanel.h"
#include "player/WavePlayer.h"
#include "sources/AudioFile.h"

// Drives an encoding run from a timer: each timer message calls EncodingTick a number of times,
// and each tick may run ProcessBlock, which reads one block from the source, plays it, writes it
// to the destination, shows it and refreshes the statistics. Playback pacing holds reading back
// while the source is too far ahead of the audio played so far. A tick ends the run through
// EndSteps when either side has reported, a stop was asked for, encoding is off or the source is
// at its end. EndSteps clears g_pEncodingEngine, so the timer loop and later timer messages stop.
// A live buffer is read, then encoded, and only then released.
void EncodingTimerProc(plat::HWND, plat::UINT message, plat::UINT_PTR, plat::DWORD) {
    // A timer message dispatched while a step waits does nothing.
    if (message != plat::WM_TIMER || g_pEncodingEngine == nullptr || g_inEncodingTimer) return;
    // Set before any step, so a timer message dispatched from inside a step returns at once
    // instead of nesting a second run of steps.
    g_inEncodingTimer = plat::TRUE;
    // A file run goes at the codec's speed: steps go on until the period is nearly used, and the interface
    // has its turn between timer messages. Steps that wait (playback pacing, live input) keep to the
    // hundred, which is far more than real time needs.
    const auto sliceEnd =
        std::chrono::steady_clock::now() + std::chrono::microseconds(CEncodingEngine::kTimerSliceMicroseconds);
    // The pointer is checked on every pass because EndSteps clears it from inside EncodingTick.
    for (int i = 0; g_pEncodingEngine != nullptr; ++i) {
        // The first kStepsPerTimerMessage steps always run; after that, steps go on only while
        // StepsRunFree holds and the time slice is not used up.
        if (i >= CEncodingEngine::kStepsPerTimerMessage &&
            (!g_pEncodingEngine->StepsRunFree() || std::chrono::steady_clock::now() >= sliceEnd)) {
            break;
        }
        // FALSE means the run has ended and g_pEncodingEngine is already null.
        if (!g_pEncodingEngine->EncodingTick()) break;
    }
    // Cleared on every way out of the loop, including after the run has ended.
    g_inEncodingTimer = plat::FALSE;
}

CLiveSource* CEncodingEngine::LiveSource() const {
    // A file run never has a live source; otherwise the cast gives null when the source is not a
    // CLiveSource.
    return m_run.sourceIsFile ? nullptr : dynamic_cast<CLiveSource*>(Source());
}

CServerDestination* CEncodingEngine::ServerDestination() const {
    return m_run.destinationIsFile ? nullptr : dynamic_cast<CServerDestination*>(Destination());
}

bool CEncodingEngine::DisplayOn() const { return !m_view.GetRunFrame().IsDisplayOff(); }

CSignalPanel* CEncodingEngine::TimePanel() const {
    // The time fields follow CRunFields: the output panel while the signal display is on (it is
    // null while it is off), else the input panel.
    return DisplayOn() ? m_view.GetOutputPanel() : m_view.GetInputPanel();
}

plat::BOOL CEncodingEngine::EncodingTick() {
    CAudioFile* source = Source();
    CAudioFile* destination = Destination();
    // m_nowTick is only refreshed while playing, so it is stale when playback is off.
    if (m_playing) m_nowTick = plat::GetTickCount();
    // Never more than the lead limit of source audio ahead of the time played.
    const bool ahead =
        m_playing && m_sourceMs >= kPlaybackLeadMs && m_nowTick - m_playStartTick < m_sourceMs - kPlaybackLeadMs;
    if (!ahead) ProcessBlock();

    const plat::BOOL play = m_view.IsPlayWhileEncoding();
    const int filter = m_view.GetPlaybackFilter();
    // A playback toggle or a filter change restarts the pacing clock.
    if (play != m_playing || filter != m_playingFilter) {
        // Other samples at another rate follow: the player starts again at their rate.
        if (filter != m_playingFilter) m_resetPlayer = plat::TRUE;
        m_playing = play;
        m_playingFilter = filter;
        // The start is set back by the source position so that time played lines up with it at
        // once: at 20000 ms into a file, the start is now minus 20000. Live input starts at now.
        m_playStartTick = plat::GetTickCount() - (m_run.sourceIsFile && source ? source->GetPositionMs() : 0);
    }
    // m_sourceMs is only tracked while playing; the pacing test above also needs m_playing.
    if (m_playing && source) m_sourceMs = source->GetPositionMs();

    const bool reported = (destination && destination->GetState() == CAudioFile::kReported) ||
                          (source && source->GetState() == CAudioFile::kReported);
    // Either side reporting ends the run. The server stream is aborted rather than drained, and
    // the recorded count is zeroed so ProcessBlock takes no further live buffer.
    if (reported) {
        m_recordedBuffers = 0;
        if (CServerDestination* server = ServerDestination()) server->Abort();
        EndSteps();
        return plat::FALSE;
    }
    // A normal end: a stop was asked for, encoding was switched off, or the file source is used
    // up.
    if (m_stopRun || !m_encoding || (source && source->IsAtEnd())) {
        EndSteps();
        return plat::FALSE;
    }
    return plat::TRUE;
}

void CEncodingEngine::EndSteps() {
    // Cleared first, so the timer loop and any timer message that is already queued stop before
    // the run's end steps.
    g_pEncodingEngine = nullptr;
    if (m_timerId != 0) {
        plat::KillTimer(m_view.GetOwnerWindow(), m_timerId);
        m_timerId = 0;
    }
    // Runs last, after the timer is gone, so no step can run during the end steps.
    OnEncodingComplete();
}

void CEncodingEngine::ProcessBlock() {
    // A live run waits until m_recordedBuffers counts a recorded buffer; ReadBlock takes one from
    // it.
    if (!m_encoding || (!m_run.sourceIsFile && m_recordedBuffers == 0)) return;
    int n = 0;
    // ReadBlock takes data by reference and points it at the live buffer for live input.
    std::uint8_t* data = m_pSampleBuffer.get();
    // With no source, n stays 0: nothing is played or written, but the statistics are still
    // refreshed.
    if (Source()) {
        n = ReadBlock(data);
        if (n == -1) return;
    }

    CAudioFile* source = Source();
    CWavePlayer* player = m_view.GetPlayer();
    // Filter 1 plays the source samples, and only for an uncompressed source; n samples of 16 bits
    // make 2n bytes.
    if (n > 0 && m_view.IsPlayWhileEncoding() && m_view.GetPlaybackFilter() == 1 && !m_sourceIsCompressed) {
        // Only the first block after a filter change restarts the player, at the source's rate.
        if (m_resetPlayer && player) ResetPlayer(source->GetSampleRate());
        PlayBuffer(data, 2u * static_cast<unsigned>(n));
    }
    // Playback stops as soon as the option is cleared; m_playing itself follows at the next tick.
    if (!m_view.IsPlayWhileEncoding() && m_playing) StopPlayback();
    // A zero-sample read writes nothing.
    if (Destination() && n != 0) WriteBlock(data, n);
    UpdateStatistics(plat::FALSE);
}

// Returns the number of samples read and moves the input panel's position, or returns -1 after
// setting the stop and failure flags.
int CEncodingEngine::ReadBlock(std::uint8_t*& data) {
    CAudioFile* source = Source();
    int n;
    CLiveSource* live = LiveSource();
    // An uncompressed file fills the whole sample buffer: its byte size halved gives the count of
    // 16-bit samples.
    if (m_run.sourceIsFile && !m_sourceIsCompressed) {
        n = source->ReadSamples(reinterpret_cast<std::int16_t*>(m_pSampleBuffer.get()),
                                static_cast<unsigned>(m_sampleBufferBytes / 2), -1, plat::FALSE);
    } else if (m_run.sourceIsFile) {
        n = source->ReadSamples(reinterpret_cast<std::int16_t*>(m_pSampleBuffer.get()), m_blockBytes, -1, plat::TRUE);
    } else if (live) {
        std::int16_t* samples = nullptr;
        n = live->GetData(&samples);
        data = reinterpret_cast<std::uint8_t*>(samples);
    } else {
        n = -1;
    }
    if (n == -1) {
        // The source has shown why.
        m_stopRun = plat::TRUE;
        m_runFailed = plat::TRUE;
        return -1;
    }
    // One recorded buffer is taken. It is released in WriteBlock only after it has been encoded.
    if (live) --m_recordedBuffers;

    CSignalPanel* input = m_view.GetInputPanel();
    int column;
    if (m_run.sourceIsFile) {
        column = source->GetProgressPos(0);
    } else {
        // Live bytes accumulate until they pass the progress total; then the panel is cleared and
        // counting starts again with this buffer. For example, a total of 1000 with 900 shown and
        // a 100-sample buffer gives 1100, so the count restarts at 200.
        m_liveBytesShown += 2 * n;
        if (source->GetProgressTotal() < m_liveBytesShown) {
            m_liveBytesShown = 2 * n;
            if (input) {
                input->Reset(plat::FALSE);
                input->SetPosition(-1);
            }
            m_inputColumn = -1;
        }
        column = source->GetProgressPos(m_liveBytesShown);
        // The buffer is folded into the columns from the previous column to the new one.
        if (DisplayOn() && input && data) {
            input->AddSamples(reinterpret_cast<const std::int16_t*>(data), static_cast<unsigned>(n), m_inputColumn,
                              column);
        }
        m_inputColumn = column;
    }
    if (input) input->SetPosition(column);
    return n;
}

void CEncodingEngine::ResetPlayer(std::uint32_t rate) {
    // Playback stops before the rate changes, and the flag is cleared so the reset happens once
    // per filter change.
    StopPlayback();
    if (CWavePlayer* player = m_view.GetPlayer()) player->SetSourceRate(static_cast<int>(rate));
    m_resetPlayer = plat::FALSE;
}

void CEncodingEngine::WriteBlock(std::uint8_t* data, int n) {
    CAudioFile* destination = Destination();
    int written;
    if (!m_run.sourceIsFile) {
        // Live input is encoded from its own buffer: n samples, 2n bytes.
        written = destination->EncodeAndWrite(data, 2 * n, plat::FALSE);
    } else if (!m_sourceIsCompressed) {
        // The whole buffer: a last block read short is coded with its zero tail.
        written = destination->EncodeAndWrite(m_pSampleBuffer.get(), m_sampleBufferBytes, plat::FALSE);
    } else {
        // A compressed source passes its count n with the TRUE flag instead of the full buffer
        // size.
        written = destination->EncodeAndWrite(m_pSampleBuffer.get(), n, plat::TRUE);
    }
    if (written == -1) {
        // The destination has shown why (or the block cannot be coded).
        m_stopRun = plat::TRUE;
        m_runFailed = plat::TRUE;
        return;
    }
    // Reached only after a successful encode, so a live buffer is handed back once its data has
    // been used; a failed write returns before this.
    if (CLiveSource* live = LiveSource()) live->ReleaseBuffer();
    // Only file runs decode their output for display or playback.
    if (DisplayOn() && m_run.sourceIsFile) ShowDecodedBlock(written);
}

// Decodes the block just written back into the sample buffer, overwriting the source samples that
// are no longer needed, then plays it and draws it on the output panel.
void CEncodingEngine::ShowDecodedBlock(int n) {
    CAudioFile* destination = Destination();
    CSignalPanel* input = m_view.GetInputPanel();
    CSignalPanel* output = m_view.GetOutputPanel();
    auto* samples = reinterpret_cast<std::int16_t*>(m_pSampleBuffer.get());
    const int column = destination->GetProgressPos(0);
    bool drawn = true;
    int m;
    if (!m_sourceIsCompressed) {
        // DecodeBlock's byte count halved gives 16-bit samples.
        m = destination->DecodeBlock(samples, m_sampleBufferBytes, -1) / 2;
    } else {
        m = destination->DecodeBlock(samples, m_sampleBufferBytes, n) / 2;
        // When the destination is not appended to, the output columns are copied from the input
        // panel instead of drawn, as the comment below explains.
        if (!destination->IsAppending() && input && output && input->GetColumns() && output->GetColumns()) {
            // The copy holds the source's audio: its columns so far are the source's.
            const int count = std::min({column + 1, input->GetColumnCount(), output->GetColumnCount()});
            if (count > 0) std::memcpy(output->GetColumns(), input->GetColumns(), 2u * static_cast<unsigned>(count));
            drawn = false;
        }
    }
    // Filter 2 plays the decoded output, at the destination's rate.
    if (m_view.IsPlayWhileEncoding() && m_view.GetPlaybackFilter() == 2 && m > 0) {
        if (m_resetPlayer && m_view.GetPlayer()) ResetPlayer(destination->GetSampleRate());
        PlayBuffer(samples, 2u * static_cast<unsigned>(m));
    }
    if (!output) return;
    if (drawn && m > 0) {
        output->AddSamples(samples, static_cast<unsigned>(m), m_outputColumn, column);
        m_outputColumn = column;
    }
    output->SetPosition(column);
}

// With final TRUE the buffer fields are written even when the time text has not changed.
void CEncodingEngine::UpdateStatistics(plat::BOOL final) {
    CAudioFile* source = Source();
    CSignalPanel* input = m_view.GetInputPanel();
    CRunFields& fields = m_view.GetRunFields();
    std::string text;
    if (m_run.sourceIsFile && source && input) {
        source->FormatLength(text, plat::TRUE);
        input->SetFieldValue(fields.position, text.c_str());
    }
    // GetTickCount in milliseconds divided by 10 gives the elapsed time in 10 ms units, which
    // m_startTime must also hold.
    FormatTime(static_cast<std::int32_t>(plat::GetTickCount() / 10 - m_startTime), text, plat::TRUE);
    CSignalPanel* timePanel = TimePanel();
    const bool changed = timePanel && timePanel->SetFieldValue(fields.encodingTime, text.c_str());
    // The buffer fields are only reformatted when the time text changed, or on the final call.
    if (final || changed) {
        if (CLiveSource* live = LiveSource(); live && input) {
            live->FormatBuffersInUse(text);
            input->SetFieldValue(fields.recordingBuffers, text.c_str());
        }
        if (CServerDestination* server = ServerDestination(); server && timePanel) {
            server->FormatBuffersInUse(text);
            timePanel->SetFieldValue(fields.sendingBuffers, text.c_str());
        }
    }
    CSignalPanel* output = m_view.GetOutputPanel();
    if (m_run.sourceIsFile && m_run.destinationIsFile && input && output && DisplayOn()) {
        char percent[16];
        // The percentage is right-aligned in three places, so 7 is shown as "  7%".
        std::snprintf(percent, sizeof percent, "%3d%%", input->GetPercent());
        output->SetFieldValue(fields.complete, percent);
    }
}
