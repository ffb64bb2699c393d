// Sends the controls' notifications as commands, the way a dialog's controls notify their parent:
// wParam carries the control id and the notification code (BN_CLICKED, EN_CHANGE, LBN_SELCHANGE,
// CBN_SELCHANGE).
#pragma once

#include <functional>

#include "plat/types.h"
#include "ui/dialogs/ControlMap.h"

using CommandSink = std::function<void(plat::WPARAM)>;

void ConnectNotifications(const CControlMap& controls, CommandSink sink);
