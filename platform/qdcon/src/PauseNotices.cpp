#include "PauseNotices.h"

#include <atomic>
#include <type_traits>

#include "plat/message_queue.h"
#include "plat/window.h"

namespace qdcon {
namespace {

constexpr char kRelayClass[] = "QDConPauseNotices";
constexpr plat::UINT kStateChanged = plat::WM_USER;

// The pending message goes to a window of the library's own, owned by the connection's: it goes with that
// window, and with the library when the library is unloaded (its class's code is the library's).
struct PauseNotices {
    std::atomic<plat::HWND> window{nullptr};
    std::atomic<plat::HWND> relay{nullptr};
    std::atomic<bool> pending{false};
    std::atomic<plat::WPARAM> latest{kNotifyReady};
    std::atomic<plat::WPARAM> heard{kNotifyReady};
};

// Nothing to destroy at exit: the loader may unload the library after every exit handler has run.
static_assert(std::is_trivially_destructible_v<PauseNotices>);
PauseNotices g_notices;

plat::LRESULT RelayProc(plat::HWND relay, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message != kStateChanged) return plat::DefWindowProc(relay, message, wParam, lParam);
    // Cleared before the state is read: a change after the read posts anew.
    g_notices.pending = false;
    const plat::WPARAM state = g_notices.latest;
    if (g_notices.heard.exchange(state) != state) plat::SendMessage(g_notices.window, kNotifyMessage, state, 0);
    return 0;
}

} // namespace

void AttachPauseNotices(plat::HWND window) {
    // An earlier connection's relay goes, and the message it may still have queued with it.
    if (const plat::HWND old = g_notices.relay.exchange(nullptr)) plat::DestroyWindow(old);
    g_notices.window = window;
    g_notices.pending = false;
    g_notices.latest = kNotifyReady;
    g_notices.heard = kNotifyReady;
    if (window == nullptr) return;
    plat::WNDCLASS wc{};
    wc.lpfnWndProc = RelayProc;
    wc.lpszClassName = kRelayClass;
    // Registered once while the library is loaded: a second registration fails and the first one serves.
    plat::RegisterClass(&wc);
    g_notices.relay = plat::CreateWindowEx(0, kRelayClass, "", 0, 0, 0, 0, 0, window, nullptr, nullptr, nullptr);
}

void NotePause(Notification state) {
    const plat::HWND relay = g_notices.relay;
    if (relay == nullptr) return;
    g_notices.latest = state;
    if (!g_notices.pending.exchange(true)) plat::PostMessage(relay, kStateChanged, 0, 0);
}

} // namespace qdcon
