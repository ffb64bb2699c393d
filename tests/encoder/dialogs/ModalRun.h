// Runs a template dialog modally while whileOpen drives it from inside its modal loop; whileOpen must close
// it (OK or Cancel).
#pragma once

#include <QTimer>
#include <functional>

#include "ui/dialogs/TemplateDialog.h"

inline int RunModal(CTemplateDialog& dialog, const std::function<void()>& whileOpen) {
    QTimer::singleShot(0, &dialog, whileOpen);
    return dialog.DoModal();
}
