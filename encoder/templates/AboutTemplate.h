// Dialog template 150: the About box (the product, version and copyright lines in one static).
#pragma once

#include "ui/dialogs/DialogTemplate.h"

inline constexpr int IDD_ABOUT = 150;
inline constexpr int IDC_ABOUT_TEXT = 1007;

const DialogTemplate& AboutTemplate();
