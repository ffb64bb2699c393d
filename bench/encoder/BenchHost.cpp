/*
 * Provides the working parts of the headless frame and view: codec lookup, message pumping, and a
 * hidden owner window. It also opens the source and destination files on first use. Encode blocks
 * while the engine runs inside a local message loop.
 */
#include "BenchHost.h"

#include "codecs/CodecDiscovery.h"
#include "core/StringIds.h"
#include "engine/EngineIds.h"
#include "plat/message_queue.h"
#include "plat/window.h"
#include "player/DispatchPendingMessages.h"

namespace {

constexpr char kViewClass[] = "QdBenchView";

plat::LRESULT ViewProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    return plat::DefWindowProc(window, message, wParam, lParam);
}

} // namespace

CCodecDll* BenchFrame::FindCodec(unsigned flavor) const { return ::FindCodec(m_codecs, flavor); }

plat::BOOL BenchFrame::PumpMessages() { return DispatchPendingMessages(); }

BenchView::BenchView(BenchFrame& frame, CCodecDll* codec, std::string source, std::string destination)
        : m_frame(frame), m_codec(codec) {
    m_settings.sourcePath = std::move(source);
    m_settings.destinationPath = std::move(destination);
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = ViewProc;
    wc.lpszClassName = kViewClass;
    plat::RegisterClass(&wc);
    // A zero-sized window with no parent serves only as GetOwnerWindow's answer.
    m_window = plat::CreateWindow(kViewClass, "view", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

BenchView::~BenchView() { plat::DestroyWindow(m_window); }

void BenchView::CommitSourcePath() {
    if (!m_source) m_source = std::make_unique<CAudioFile>(m_settings.sourcePath.c_str(), this, plat::FALSE);
    const std::int32_t state = m_source->GetState();
    // A source that was not found or was already reported is dropped, leaving GetSource null.
    if (state == CAudioFile::kNotFound || state == CAudioFile::kReported) m_source.reset();
}

plat::BOOL BenchView::CommitDestinationPath() {
    if (!m_destination) {
        m_destination = std::make_unique<CAudioFile>(m_settings.destinationPath.c_str(), this, plat::TRUE);
    }
    return plat::TRUE;
}

bool BenchView::Encode() {
    // The frame is marked as encoding before the engine starts, so it already reports encoding
    // when the engine first asks.
    m_frame.StartEncoding();
    m_engine.OnStartEncoding();
    plat::MSG msg;
    // Runs until the engine stops or GetMessage returns 0.
    while (m_engine.IsEncoding() && plat::GetMessage(&msg, nullptr, 0, 0)) {
        plat::TranslateMessage(&msg);
        plat::DispatchMessage(&msg);
    }
    // Success only when the last status id the engine set is the finished one.
    return m_frame.LastStatus() == IDS_STATUS_FINISHED;
}
