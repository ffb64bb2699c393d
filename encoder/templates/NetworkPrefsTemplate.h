// Dialog template 142: the network preferences (the outgoing buffer size).
#pragma once

#include "ui/dialogs/DialogTemplate.h"

inline constexpr int IDD_NETWORK_PREFS = 142;

const DialogTemplate& NetworkPrefsTemplate();
