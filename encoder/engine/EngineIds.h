// Identifiers the encoding run uses: its timer, its commands and messages, and the child windows it focuses.
#pragma once

#include "plat/types.h"
#include "plat/window.h"

inline constexpr plat::UINT_PTR IDT_ENCODING = 139;
inline constexpr plat::UINT kEncodingTimerPeriodMs = 10;
inline constexpr plat::UINT ID_ENCODING_START = 135;
inline constexpr plat::UINT ID_ENCODING_COMPLETE = 140;
// Sent by the capture plug-in to the encoding view once per filled buffer.
inline constexpr plat::UINT WM_RECORDER_BUFFER_READY = plat::WM_USER + 5;

// Child windows of the encoding view.
inline constexpr int kInputPanelId = 2503;
inline constexpr int kSourceFileTabId = 1011;
