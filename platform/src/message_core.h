// Shared state of windows, the message queue and timers. Internal to the platform library.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/message_queue.h"
#include "plat/message_target.h"
#include "plat/window.h"

namespace plat::detail {

struct WindowClassRecord {
    std::string name;
    WNDCLASS wc;
    ATOM atom = 0;
    int windowCount = 0;
    std::string codeFile; // the module whose code the window procedure is
};

struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<WindowClassRecord> windowClass;
    WNDPROC proc = nullptr;
    MessageTarget* target = nullptr;
    HWND parent = nullptr;
    std::vector<unsigned char> extra;
    LONG_PTR userData = 0;
    bool destroying = false;
};

struct TimerRecord {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    TIMERPROC proc = nullptr;
    DWORD due = 0;
};

class MessageCore {
public:
    static MessageCore& Get();

    // Guards everything below; never held while a window procedure runs.
    std::mutex mutex;
    std::condition_variable posted_cv;

    std::map<std::uintptr_t, std::unique_ptr<WindowRecord>> windows;
    std::vector<std::shared_ptr<WindowClassRecord>> classes;
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;
    std::vector<TimerRecord> timers;
    std::uintptr_t nextHandle = 0x1000;
    ATOM nextAtom = 0xC000;
    UINT_PTR nextTimerId = 0x7F00;

    WindowRecord* FindLocked(HWND window);
    std::shared_ptr<WindowClassRecord> FindClassLocked(const char* nameOrAtom);

    // Takes (or only looks at) the next message that the filter lets through.
    bool TakeMessage(MSG* msg, HWND window, UINT first, UINT last, bool remove);

    // Event-loop side (UI thread): the automatic dispatch of queued messages and due timers from Qt's loop.
    void RequestWake();
    void ArmTimer();
    void DispatchBatch();
    // While suppressed, the loop's own dispatch stays out of the way of PeekMessage and GetMessage.
    void BeginSuppress();
    void EndSuppress();
    bool Suppressed() const { return suppressDepth_ > 0; }

private:
    int suppressDepth_ = 0;
};

bool IsDue(DWORD now, DWORD due);

// The file of the loaded module that holds the code at that address ("" when unknown).
std::string CodeFile(const void* code);
// A module's code is gone: its window classes, their windows and its timer procedures go with it,
// without messages (there is no code left to receive them).
void ForgetCodeOf(const std::string& file);

} // namespace plat::detail
