// The file dialog (to open or to save), shown by a presenter that the program installs. Without one,
// requests are recorded and answered from a script, so that nothing ever waits for a person.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plat/types.h"

class QWidget;

inline constexpr plat::DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr plat::DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr plat::DWORD OFN_FILEMUSTEXIST = 0x00001000;

// One entry of the dialog's file-type list: its description and its pattern ("*.WAV"; several patterns are
// separated by ';'). Patterns match file names without regard to case.
struct FileFilter {
    std::string description;
    std::string pattern;
    bool operator==(const FileFilter&) const = default;
};

struct FileDialogRequest {
    QWidget* parent = nullptr;
    std::string title;
    // In order; the first is the one selected when the dialog opens.
    std::vector<FileFilter> filters;
    // Where the dialog starts; empty: the process's current directory.
    std::string directory;
    plat::DWORD flags = 0;
    // The dialog asks where to save (its button says so), rather than which file to open.
    bool save = false;
    // The file the dialog starts with, its name filled in: relative to the directory, or a full path, whose
    // directory is then where the dialog starts when that directory exists. Empty: none.
    std::string selection;
};

// The chosen files as full paths, exactly as named; none when the dialog was cancelled.
struct FileDialogAnswer {
    bool ok = false;
    std::vector<std::string> paths;
};

using FileDialogPresenter = std::function<FileDialogAnswer(const FileDialogRequest&)>;

// Installs the presenter (empty: back to the recorder) and returns the one it replaces.
FileDialogPresenter SetFileDialogPresenter(FileDialogPresenter presenter);

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);

// The presenter in effect while the program has installed none.
struct FileDialogRecorder {
    std::vector<FileDialogRequest> shown;
    // Answers for the next dialogs in order: the chosen paths, or nullopt for Cancel. With none left, a dialog
    // is cancelled.
    std::deque<std::optional<std::vector<std::string>>> answers;

    void Clear();
};
FileDialogRecorder& RecordedFileDialogs();
