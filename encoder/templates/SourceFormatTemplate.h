// Dialog template 133: the format of a source file that is read as raw samples.
#pragma once

#include "ui/dialogs/DialogTemplate.h"

inline constexpr int IDD_SOURCE_FORMAT = 133;

const DialogTemplate& SourceFormatTemplate();
