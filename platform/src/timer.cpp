/*
 * Timers are records in the shared MessageCore list, changed only under its mutex. ArmTimer runs
 * after the lock is released so the core can reschedule. SetTimer updates a window timer of the
 * same id in place; KillTimer removes every matching record.
 */
#include <algorithm>

#include "message_core.h"

namespace plat {

using detail::MessageCore;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc) {
    MessageCore& core = MessageCore::Get();
    // Periods under 10 ms are raised to 10.
    const UINT period = periodMs < 10 ? 10 : periodMs;
    UINT_PTR result;
    {
        std::lock_guard lock(core.mutex);
        if (window && !core.FindLocked(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        detail::TimerRecord* existing = nullptr;
        if (window) {
            for (detail::TimerRecord& t : core.timers) {
                if (t.window == window && t.id == id) existing = &t;
            }
        }
        if (!window) {
            // Thread timers get ids of their own; an id in use is never handed out twice.
            do {
                // Wraps from the largest value to 1, skipping 0, and skips any id a thread timer
                // already holds.
                core.nextTimerId = core.nextTimerId + 1 == 0 ? 1 : core.nextTimerId + 1;
            } while (std::any_of(core.timers.begin(), core.timers.end(),
                                 [&](const detail::TimerRecord& t) { return !t.window && t.id == core.nextTimerId; }));
            id = core.nextTimerId;
        }
        const DWORD due = GetTickCount() + period;
        if (existing) {
            existing->period = period;
            existing->proc = proc;
            existing->due = due;
        } else {
            core.timers.push_back(detail::TimerRecord{window, id, period, proc, due});
        }
        // A window timer with id 0 reports 1, since 0 is the failure result.
        result = window && id == 0 ? 1 : id;
    }
    core.ArmTimer();
    return result;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    MessageCore& core = MessageCore::Get();
    std::size_t removed;
    {
        std::lock_guard lock(core.mutex);
        removed =
            std::erase_if(core.timers, [&](const detail::TimerRecord& t) { return t.window == window && t.id == id; });
    }
    core.ArmTimer();
    return removed ? TRUE : FALSE;
}

} // namespace plat
