// The program's own pumps for waits that must keep the interface and the device completions going.
#pragma once

#include "plat/types.h"

// Dispatches every message waiting in the thread's queue. FALSE when it meets the quit message, which it
// posts again so that the program's loop still ends.
plat::BOOL DispatchPendingMessages();
// Waits up to timeoutMs for a message (blocking on the event loop, not spinning), then dispatches as
// DispatchPendingMessages does.
plat::BOOL WaitAndDispatchMessages(plat::DWORD timeoutMs);
