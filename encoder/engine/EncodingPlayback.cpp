// Playing the source or the decoded output while encoding, through the main frame's player.
#include <algorithm>

#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "engine/EncodingEngine.h"
#include "engine/RunFrame.h"
#include "player/WavePlayer.h"

namespace {

// How long one wait for a returned block lasts, and how long the same chunk may wait in all: the player
// reports a device that stops returning blocks well before that.
constexpr plat::DWORD kBlockWaitMs = 100;
constexpr plat::DWORD kChunkPatienceMs = 5000;

} // namespace

void CEncodingEngine::SwitchPlayOff() {
    m_view.ReadForm();
    m_view.SetPlayWhileEncoding(plat::FALSE);
    m_view.WriteForm();
    ReportError(m_view.GetOwnerWindow(), IDS_NO_AUDIO_DEVICE);
}

void CEncodingEngine::PlayBuffer(const void* data, unsigned bytes) {
    CWavePlayer* player = m_view.GetPlayer();
    if (player == nullptr || data == nullptr) return;
    CRunFrame& frame = m_view.GetRunFrame();
    const auto* p = static_cast<const std::uint8_t*>(data);
    const std::uint8_t* end = p + bytes;
    plat::DWORD waitingSince = 0;
    bool waiting = false;
    while (p < end) {
        const auto chunk = static_cast<std::uint16_t>(std::min<std::ptrdiff_t>(end - p, kPlaybackChunkBytes));
        const int result = player->Write(p, chunk);
        if (result == CWavePlayer::kOk) {
            p += chunk;
            waiting = false;
            if (!frame.PumpMessages()) return;
            continue;
        }
        const plat::DWORD now = plat::GetTickCount();
        if (result == CWavePlayer::kAllBlocksQueued && !waiting) {
            waiting = true;
            waitingSince = now;
        }
        if (result != CWavePlayer::kAllBlocksQueued || now - waitingSince >= kChunkPatienceMs) {
            // The device does not play: playback goes off for this run, the encoding goes on.
            SwitchPlayOff();
            return;
        }
        // Every block is queued: wait on the event loop until one comes back, then offer the chunk again.
        if (!player->WaitForCompletion(kBlockWaitMs)) return;
    }
}

void CEncodingEngine::StopPlayback() {
    CWavePlayer* player = m_view.GetPlayer();
    if (player == nullptr || !player->IsOpen()) return;
    if (!m_aborted) {
        // The staged tail is played, then the queue runs out.
        player->Flush(plat::TRUE);
        player->Drain();
    } else {
        player->Flush(plat::FALSE);
    }
    player->Close();
}
