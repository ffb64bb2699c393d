// Form template 101: the encoding view's controls.
#pragma once

#include "ui/dialogs/DialogTemplate.h"

inline constexpr int IDD_ENCODING_VIEW = 101;

const DialogTemplate& EncodingViewTemplate();
