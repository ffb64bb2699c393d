/*
 * MessageBox builds a request and passes it to the presenter installed with
 * SetMessageBoxPresenter; without one, the request is recorded in RecordedMessageBoxes and
 * answered from the queued answers, else with the style's default button. The presenter is copied
 * under g_mutex and called outside it, so a presenter that shows a box or installs another
 * presenter does not deadlock.
 */
#include "plat/message_box.h"

#include <mutex>
#include <utility>

namespace plat {
namespace {

std::mutex g_mutex;
// Never destroyed: a module unloaded by the loader after the exit handlers have run still reaches it.
MessageBoxPresenter& g_presenter = *new MessageBoxPresenter;

int Record(const MessageBoxRequest& request) {
    MessageBoxRecorder& recorder = RecordedMessageBoxes();
    recorder.shown.push_back(request);
    if (recorder.whileOpen) {
        // The copy keeps the running callable alive even when whileOpen is reassigned during the
        // call.
        auto hook = recorder.whileOpen; // the hook may replace itself
        hook(request);
    }
    // With no queued answer, MB_YESNO with the second button as default answers IDNO.
    if (recorder.answers.empty()) return DefaultButton(request.style);
    const int answer = recorder.answers.front();
    recorder.answers.pop_front();
    return answer;
}

} // namespace

void MessageBoxRecorder::Clear() {
    shown.clear();
    answers.clear();
    whileOpen = nullptr;
}

MessageBoxRecorder& RecordedMessageBoxes() {
    static MessageBoxRecorder& recorder = *new MessageBoxRecorder;
    return recorder;
}

int DefaultButton(UINT style) {
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
        {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
    };
    const UINT type = style & MB_TYPEMASK;
    if (type >= std::size(buttons)) return IDOK;
    // The default-button bits pick a column; a value of 3 or more falls back to the first button.
    const UINT which = (style & MB_DEFMASK) >> 8;
    return buttons[type][which < 3 ? which : 0];
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    std::lock_guard lock(g_mutex);
    // The previous presenter is returned so that the caller can put it back.
    return std::exchange(g_presenter, std::move(presenter));
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    // Null text becomes empty and a null caption becomes "Error".
    MessageBoxRequest request{owner, text ? text : "", caption ? caption : "Error", style};
    MessageBoxPresenter presenter;
    {
        std::lock_guard lock(g_mutex);
        presenter = g_presenter;
    }
    return presenter ? presenter(request) : Record(request);
}

} // namespace plat
