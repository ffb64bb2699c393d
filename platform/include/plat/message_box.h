// Message boxes, shown by a presenter that the program installs. Without one, boxes are recorded and
// answered from a script, so that nothing ever waits for a person.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat {

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_TYPEMASK = 0xF;
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONMASK = 0xF0;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFMASK = 0xF00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct MessageBoxRequest {
    HWND owner;
    std::string text;
    std::string caption;
    UINT style;
};

// Returns the id of the button chosen. A presenter that shows a real dialog runs a nested event loop, so
// timers and completions are dispatched while the box is open.
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Installs the presenter (empty: back to the recorder) and returns the one it replaces.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

int MessageBox(HWND owner, const char* text, const char* caption, UINT style);

// The presenter in effect while the program has installed none.
struct MessageBoxRecorder {
    std::vector<MessageBoxRequest> shown;
    // Answers for the next boxes in order; with none left, a box gets its default button.
    std::deque<int> answers;
    // Runs while a box is "open", before it is answered.
    std::function<void(const MessageBoxRequest&)> whileOpen;

    void Clear();
};
MessageBoxRecorder& RecordedMessageBoxes();

// The button a box of that style has as its default.
int DefaultButton(UINT style);

} // namespace plat
