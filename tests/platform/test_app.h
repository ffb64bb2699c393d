// Test helpers: one QCoreApplication for the process, a logging window class, a message pump.
#pragma once

#include <QCoreApplication>

#include <functional>
#include <vector>

#include "plat/message_queue.h"
#include "plat/window.h"

namespace plat_test {

// Returns the process's one QCoreApplication: an instance made elsewhere if there is one,
// otherwise one created on the first call and never deleted. argc and argv are static because
// QCoreApplication keeps references to them for as long as it lives.
inline QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

// One message as the window procedure received it; the defaulted equality lets a test compare a
// whole log with an expected vector.
struct Logged {
    plat::HWND window;
    plat::UINT message;
    plat::WPARAM wParam;
    plat::LPARAM lParam;
    bool operator==(const Logged&) const = default;
};

// A window class whose procedure logs every message and lets the test answer it.
class LogWindows {
public:
    // Makes this object the receiver for Proc. Only one LogWindows gets messages at a time, since
    // a later one replaces the static pointer. cbWndExtra reserves four bytes of extra memory in
    // each window.
    explicit LogWindows(const char* className) : m_className(className) {
        Current() = this;
        plat::WNDCLASS wc{};
        wc.lpfnWndProc = &LogWindows::Proc;
        wc.cbWndExtra = 4;
        wc.lpszClassName = className;
        m_atom = plat::RegisterClass(&wc);
    }
    // Windows the test has already destroyed fail IsWindow and are skipped. The pointer is cleared
    // last, so any message after this goes straight to DefWindowProc.
    ~LogWindows() {
        for (plat::HWND w : m_created) {
            if (plat::IsWindow(w)) plat::DestroyWindow(w);
        }
        plat::UnregisterClass(m_className, nullptr);
        Current() = nullptr;
    }
    // Creation messages are logged during the CreateWindowEx call itself. param is passed as the
    // creation parameter. A failed creation's null handle is recorded too.
    plat::HWND Create(plat::HWND owner = nullptr, void* param = nullptr) {
        plat::HWND w = plat::CreateWindowEx(0, m_className, "test", 0, 0, 0, 0, 0, owner, nullptr, nullptr, param);
        m_created.push_back(w);
        return w;
    }
    // Messages other than creation and destruction.
    std::vector<Logged> Traffic() const {
        std::vector<Logged> out;
        for (const Logged& l : log) {
            if (l.message != plat::WM_NCCREATE && l.message != plat::WM_CREATE && l.message != plat::WM_DESTROY &&
                l.message != plat::WM_NCDESTROY)
                out.push_back(l);
        }
        return out;
    }

    plat::ATOM m_atom = 0;
    std::vector<Logged> log;
    // When set, it sees every message first. Setting *handled to true makes Proc return its
    // result; otherwise the message goes on to DefWindowProc.
    std::function<plat::LRESULT(plat::HWND, plat::UINT, plat::WPARAM, plat::LPARAM, bool*)> answer;

private:
    static LogWindows*& Current() {
        static LogWindows* current = nullptr;
        return current;
    }
    static plat::LRESULT Proc(plat::HWND w, plat::UINT m, plat::WPARAM wp, plat::LPARAM lp) {
        LogWindows* self = Current();
        if (!self) return plat::DefWindowProc(w, m, wp, lp);
        self->log.push_back(Logged{w, m, wp, lp});
        if (self->answer) {
            bool handled = false;
            const plat::LRESULT r = self->answer(w, m, wp, lp, &handled);
            if (handled) return r;
        }
        return plat::DefWindowProc(w, m, wp, lp);
    }

    const char* m_className;
    std::vector<plat::HWND> m_created;
};

// Dispatches everything pending; FALSE when WM_QUIT came (it is not dispatched).
inline bool DispatchPending(plat::MSG* quit = nullptr) {
    // PeekMessage with PM_REMOVE takes messages for any window without waiting, so the loop ends
    // as soon as the queue is empty.
    plat::MSG msg;
    while (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) {
            if (quit) *quit = msg;
            return false;
        }
        plat::TranslateMessage(&msg);
        plat::DispatchMessage(&msg);
    }
    return true;
}

} // namespace plat_test
