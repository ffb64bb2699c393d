// The program's presenter for the platform's message boxes: a real QMessageBox with the caption, text,
// buttons, icon and default button the call asks for, run modally (its nested event loop keeps timers and
// completions going). With nobody to answer (the offscreen platform, or unattended: ui/dialogs/Unattended.h),
// the box is one line on standard error and takes its default button, so that a batch run never waits.
#pragma once

#include <QMessageBox>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "plat/message_box.h"

struct QtMessageBoxOptions {
    // The widget that owns boxes of an owner window; null or unset: the program's main window, or the
    // active window where there is none.
    std::function<QWidget*(plat::HWND)> ownerWidget;
    // Unset: interactive unless the platform is offscreen.
    std::optional<bool> interactive;
    // Starts the standard-error line of a box nobody can answer (the program's name and ": ").
    std::string linePrefix;
};

// The box a request describes, not yet shown.
std::unique_ptr<QMessageBox> BuildMessageBox(const plat::MessageBoxRequest& request, QWidget* parent);
// The platform's answer (IDOK, IDCANCEL, ...) for the box's clicked button; with none clicked (the box
// was closed), Cancel when it has one, else its default.
int MessageBoxAnswer(const QMessageBox& box, const plat::MessageBoxRequest& request);

plat::MessageBoxPresenter MakeQtMessageBoxPresenter(QtMessageBoxOptions options = {});
