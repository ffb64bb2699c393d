/*
 * Keeps a registry of window classes and windows in the shared MessageCore, guarded by core.mutex,
 * and sends the creation and destruction messages that window procedures see. RegisterClass stores
 * a copy of the class with an atom and the file its procedure was loaded from. CreateWindowEx adds
 * a window record under the lock, then sends WM_NCCREATE and WM_CREATE after releasing it.
 * DestroyWindow destroys owned windows first, sends WM_DESTROY and WM_NCDESTROY, then drops the
 * record with its posted messages and timers. ForgetCodeOf drops everything whose code lives in a
 * given file, and message targets get class-less windows that forward to an object.
 */
#include <dlfcn.h>
#include <strings.h>

#include <cstring>

#include "message_core.h"

namespace plat {
namespace detail {

// Returns the path of the loaded object that contains the address, as found by dladdr, or an empty
// string when none is found.
std::string CodeFile(const void* code) {
    Dl_info info{};
    return dladdr(code, &info) && info.dli_fname ? info.dli_fname : "";
}

void ForgetCodeOf(const std::string& file) {
    // An empty name is ignored, so windows and classes whose code file could not be resolved are
    // never dropped as a group.
    if (file.empty()) return;
    MessageCore& core = MessageCore::Get();
    {
        std::lock_guard lock(core.mutex);
        std::vector<HWND> gone;
        // Windows are collected first and erased afterwards, because erasing from the map while
        // iterating it would break the loop. Dropped windows get no WM_DESTROY or WM_NCDESTROY,
        // and their class counts are not lowered; those classes are removed below.
        for (auto& [value, w] : core.windows) {
            if (w->windowClass && w->windowClass->codeFile == file) gone.push_back(w->handle);
        }
        for (HWND h : gone) {
            core.windows.erase(reinterpret_cast<std::uintptr_t>(h));
            std::erase_if(core.posted, [h](const MSG& m) { return m.hwnd == h; });
            std::erase_if(core.timers, [h](const TimerRecord& t) { return t.window == h; });
        }
        std::erase_if(core.classes, [&](const auto& c) { return c->codeFile == file; });
        // A timer with its own procedure is matched by the file that procedure lives in, whatever
        // window it belongs to.
        std::erase_if(core.timers, [&](const TimerRecord& t) {
            return t.proc && CodeFile(reinterpret_cast<const void*>(t.proc)) == file;
        });
    }
    core.ArmTimer();
}

// The caller holds core.mutex. A value below 0x10000 is an atom passed in place of a pointer and
// is compared with c->atom. Anything else is a string matched without regard to case, so "Main"
// and "MAIN" name the same class.
std::shared_ptr<WindowClassRecord> MessageCore::FindClassLocked(const char* nameOrAtom) {
    if (!nameOrAtom) return nullptr;
    const auto value = reinterpret_cast<std::uintptr_t>(nameOrAtom);
    for (auto& c : classes) {
        if (value < 0x10000 ? c->atom == value : strcasecmp(c->name.c_str(), nameOrAtom) == 0) return c;
    }
    return nullptr;
}

namespace {

HWND NewHandleLocked(MessageCore& core) {
    core.nextHandle += 4;
    return reinterpret_cast<HWND>(core.nextHandle);
}

// Extra window bytes are kept in whole pointer-sized words, so that a word of the class's declared size
// holds a pointer.
std::size_t ExtraSize(int cbWndExtra) {
    // With an 8-byte LONG_PTR, a cbWndExtra of 12 gives 16 bytes and 8 gives 8; zero or a negative
    // value gives none.
    if (cbWndExtra <= 0) return 0;
    const std::size_t word = sizeof(LONG_PTR);
    return (static_cast<std::size_t>(cbWndExtra) + word - 1) / word * word;
}

void RemoveWindow(HWND window) {
    MessageCore& core = MessageCore::Get();
    {
        std::lock_guard lock(core.mutex);
        auto it = core.windows.find(reinterpret_cast<std::uintptr_t>(window));
        if (it == core.windows.end()) return;
        // Message-target windows have no class, so there is no count to lower.
        if (it->second->windowClass) --it->second->windowClass->windowCount;
        core.windows.erase(it);
        // Messages still posted to the window, and its timers, are removed with it.
        std::erase_if(core.posted, [window](const MSG& m) { return m.hwnd == window; });
        std::erase_if(core.timers, [window](const TimerRecord& t) { return t.window == window; });
    }
    core.ArmTimer();
}

// Installed as the procedure of message-target windows. The target is looked up on each message,
// and a window without one answers 0.
LRESULT TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageTarget* target = GetMessageTarget(window);
    return target ? target->HandleMessage(window, message, wParam, lParam) : 0;
}

template <typename T>
bool WindowWord(HWND window, int index, T** where, LONG_PTR** user) {
    MessageCore& core = MessageCore::Get();
    WindowRecord* w = core.FindLocked(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    if (index == GWLP_USERDATA) {
        *user = &w->userData;
        return true;
    }
    if (index < 0 || static_cast<std::size_t>(index) + sizeof(T) > w->extra.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    *where = reinterpret_cast<T*>(w->extra.data() + index);
    return true;
}

template <typename T>
T ReadWord(HWND window, int index) {
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    T* where = nullptr;
    LONG_PTR* user = nullptr;
    // A failure returns 0, the same as a stored zero; only the last error tells the two apart.
    if (!WindowWord<T>(window, index, &where, &user)) return 0;
    // A LONG read of the user data is converted from LONG_PTR, which drops the upper bits of a
    // value that does not fit.
    if (user) return static_cast<T>(*user);
    T value;
    // memcpy is used because an index need not be aligned for T.
    std::memcpy(&value, where, sizeof value);
    return value;
}

template <typename T>
T WriteWord(HWND window, int index, T value) {
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    T* where = nullptr;
    LONG_PTR* user = nullptr;
    if (!WindowWord<T>(window, index, &where, &user)) return 0;
    if (user) {
        const T old = static_cast<T>(*user);
        *user = value;
        return old;
    }
    T old;
    std::memcpy(&old, where, sizeof old);
    std::memcpy(where, &value, sizeof value);
    return old;
}

} // namespace
} // namespace detail

using detail::MessageCore;

ATOM RegisterClass(const WNDCLASS* wndClass) {
    // The class needs a procedure and a non-empty name.
    if (!wndClass || !wndClass->lpfnWndProc || !wndClass->lpszClassName || !*wndClass->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    // Because names match without regard to case, a second registration that differs only in case
    // is refused.
    if (core.FindClassLocked(wndClass->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto record = std::make_shared<detail::WindowClassRecord>();
    record->name = wndClass->lpszClassName;
    record->wc = *wndClass;
    // The copy keeps no pointers to the caller's strings: the name is held in record->name and the
    // menu name is dropped.
    record->wc.lpszClassName = nullptr;
    record->wc.lpszMenuName = nullptr;
    record->atom = core.nextAtom++;
    // ForgetCodeOf matches classes by this file.
    record->codeFile = detail::CodeFile(reinterpret_cast<const void*>(wndClass->lpfnWndProc));
    core.classes.push_back(record);
    return record->atom;
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    auto record = core.FindClassLocked(className);
    if (!record) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The class is refused while windows made from it exist; windowCount rises in CreateWindowEx
    // and falls in RemoveWindow.
    if (record->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    std::erase(core.classes, record);
    return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    MessageCore& core = MessageCore::Get();
    HWND handle;
    {
        std::lock_guard lock(core.mutex);
        auto record = core.FindClassLocked(className);
        if (!record) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (parent && !core.FindLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto window = std::make_unique<detail::WindowRecord>();
        handle = detail::NewHandleLocked(core);
        window->handle = handle;
        window->windowClass = record;
        window->proc = record->wc.lpfnWndProc;
        window->parent = parent;
        window->extra.assign(detail::ExtraSize(record->wc.cbWndExtra), 0);
        ++record->windowCount;
        core.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
    }
    // The fields follow CREATESTRUCT order: parameter, instance, menu and parent, then height and
    // width before y and x.
    CREATESTRUCT cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                    windowName, className, exStyle};
    // A procedure may destroy the window while handling either message, so each step checks
    // IsWindow before going on. A zero answer to WM_NCCREATE removes the window after sending
    // WM_NCDESTROY alone, without WM_DESTROY.
    if (SendMessage(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0) {
        if (IsWindow(handle)) {
            SendMessage(handle, WM_NCDESTROY, 0, 0);
            detail::RemoveWindow(handle);
        }
        return nullptr;
    }
    if (!IsWindow(handle)) return nullptr;
    // A -1 answer to WM_CREATE goes through DestroyWindow, so the window gets both destruction
    // messages and any owned windows are destroyed.
    if (SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    return IsWindow(handle) ? handle : nullptr;
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

BOOL DestroyWindow(HWND window) {
    MessageCore& core = MessageCore::Get();
    std::vector<HWND> owned;
    {
        std::lock_guard lock(core.mutex);
        detail::WindowRecord* w = core.FindLocked(window);
        // The destroying flag makes a second DestroyWindow on the same window fail instead of
        // repeating the messages; this includes a call from its own WM_DESTROY handler. The window
        // stays findable until RemoveWindow.
        if (!w || w->destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        w->destroying = true;
        // Child windows and message targets owned by this window are gathered under the lock and
        // destroyed after it is released, so each one is gone before this window gets WM_DESTROY.
        for (auto& [value, other] : core.windows) {
            if (other->parent == window) owned.push_back(other->handle);
        }
    }
    for (HWND h : owned) DestroyWindow(h);
    SendMessage(window, WM_DESTROY, 0, 0);
    SendMessage(window, WM_NCDESTROY, 0, 0);
    detail::RemoveWindow(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    return core.FindLocked(window) ? TRUE : FALSE;
}

HWND GetParent(HWND window) {
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    detail::WindowRecord* w = core.FindLocked(window);
    return w ? w->parent : nullptr;
}

LONG GetWindowLong(HWND window, int index) { return detail::ReadWord<LONG>(window, index); }
LONG SetWindowLong(HWND window, int index, LONG value) { return detail::WriteWord<LONG>(window, index, value); }
LONG_PTR GetWindowLongPtr(HWND window, int index) { return detail::ReadWord<LONG_PTR>(window, index); }
LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value) {
    return detail::WriteWord<LONG_PTR>(window, index, value);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_NCCREATE:
        // Returning TRUE lets CreateWindowEx go on to WM_CREATE.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        return 0;
    }
}

HCURSOR LoadCursor(HINSTANCE, const char* name) {
    // Only IDC_ARROW is recognised, compared by pointer. Its handle is the address of a static
    // byte, so it is the same non-null value on every call.
    static char arrow;
    return name == IDC_ARROW ? reinterpret_cast<HCURSOR>(&arrow) : nullptr;
}

// Message-target windows have no class, no extra bytes (so only GWLP_USERDATA works on them) and
// get no creation messages. The owner becomes their parent, so destroying the owner destroys them
// too.
HWND RegisterMessageTarget(MessageTarget* target, HWND owner) {
    if (!target) return nullptr;
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    if (owner && !core.FindLocked(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto window = std::make_unique<detail::WindowRecord>();
    HWND handle = detail::NewHandleLocked(core);
    window->handle = handle;
    window->proc = detail::TargetProc;
    window->target = target;
    window->parent = owner;
    core.windows.emplace(reinterpret_cast<std::uintptr_t>(handle), std::move(window));
    return handle;
}

MessageTarget* GetMessageTarget(HWND window) {
    MessageCore& core = MessageCore::Get();
    std::lock_guard lock(core.mutex);
    detail::WindowRecord* w = core.FindLocked(window);
    // Returns null for unknown handles and for windows created from a class.
    return w ? w->target : nullptr;
}

} // namespace plat
