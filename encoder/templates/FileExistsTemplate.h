// Dialog template 134: the question before a run encodes into a compressed file that already exists.
#pragma once

#include "ui/dialogs/DialogTemplate.h"

inline constexpr int IDD_FILE_EXISTS = 134;

const DialogTemplate& FileExistsTemplate();
