// Form template 135: the event view's controls, a file row under the signal panel.
#pragma once

#include "ui/dialogs/DialogTemplate.h"

inline constexpr int IDD_EVENT_VIEW = 135;

const DialogTemplate& EventViewTemplate();
