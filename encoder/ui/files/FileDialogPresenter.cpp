/*
 * Sends file dialog requests to the installed presenter or, while none is installed, to a recorder
 * that logs each request and answers it from a queue of scripted answers. Both paths pass through
 * ShowFileDialog, which normalises the answer so that ok and a non-empty path list always go
 * together.
 */
#include "ui/files/FileDialogPresenter.h"

#include <utility>

namespace {

FileDialogPresenter& Installed() {
    static FileDialogPresenter presenter;
    return presenter;
}

FileDialogAnswer Record(const FileDialogRequest& request) {
    FileDialogRecorder& recorder = RecordedFileDialogs();
    recorder.shown.push_back(request);
    // An empty queue means Cancel; the request is logged either way.
    if (recorder.answers.empty()) return {};
    std::optional<std::vector<std::string>> answer = std::move(recorder.answers.front());
    recorder.answers.pop_front();
    if (!answer) return {};
    return {true, std::move(*answer)};
}

} // namespace

void FileDialogRecorder::Clear() {
    shown.clear();
    answers.clear();
}

FileDialogRecorder& RecordedFileDialogs() {
    static FileDialogRecorder recorder;
    return recorder;
}

FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter) {
    // The static presenter is replaced in place and the old one handed back, so a caller can put
    // it back later.
    return std::exchange(Installed(), std::move(presenter));
}

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) {
    const FileDialogPresenter& presenter = Installed();
    FileDialogAnswer answer = presenter ? presenter(request) : Record(request);
    // An OK without a file is no choice.
    if (answer.paths.empty()) answer.ok = false;
    // A cancelled answer carries no paths, even if the presenter returned some.
    if (!answer.ok) answer.paths.clear();
    return answer;
}
