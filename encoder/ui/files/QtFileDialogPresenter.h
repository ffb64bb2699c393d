// The program's presenter for the file dialogs: Qt's own file dialog (the same on every desktop, so
// that patterns match file names without regard to case everywhere), run modally. With nobody to answer
// (the offscreen platform, or unattended: ui/dialogs/Unattended.h), the request is one line on standard
// error and is cancelled.
#pragma once

#include <QFileDialog>
#include <memory>
#include <optional>

#include "ui/files/FileDialogPresenter.h"

struct QtFileDialogOptions {
    // Unset: interactive unless the platform is offscreen.
    std::optional<bool> interactive;
};

// The dialog a request describes, not yet shown.
std::unique_ptr<QFileDialog> BuildFileDialog(const FileDialogRequest& request);
// What a finished dialog answers: its chosen files as the file system names them.
FileDialogAnswer FileDialogResult(const QFileDialog& dialog, int result);

FileDialogPresenter MakeQtFileDialogPresenter(QtFileDialogOptions options = {});
