// The server's busy and ready, told to the connection's window through one queued message at most however
// fast the server flips: a change posts a message only when none is waiting, and that message, once the
// window's thread takes it, tells the state of that moment (nothing when it is back to what the window last
// heard). The window hears busy and ready in turn, as before, only never each flip of a flood.
#pragma once

#include "plat/types.h"
#include "qdcon/QDCon.h"

namespace qdcon {

// The window of a new connection, which starts out ready; null: nobody hears.
void AttachPauseNotices(plat::HWND window);
// kNotifyBusy or kNotifyReady: the state the server has just asked for.
void NotePause(Notification state);

} // namespace qdcon
