// WM_COMMAND identifiers of the encoder's menus, toolbar, status bar and windows, with their documented
// numbers, and the control notification codes that travel in the high word of a command's wParam.
#pragma once

#include "plat/types.h"

using CommandId = plat::UINT;

// Dialog buttons.
inline constexpr CommandId ID_OK = 1;
inline constexpr CommandId ID_CANCEL = 2;

// Status bar indicators the frame refreshes through commands to itself.
inline constexpr CommandId ID_INDICATOR_CLOCK = 132;
inline constexpr CommandId ID_INDICATOR_MESSAGE = 133;

// The encoding run (ID_ENCODING_START 135 and ID_ENCODING_COMPLETE 140 live with the engine).
inline constexpr CommandId ID_START_ENCODING = 1034;
inline constexpr CommandId ID_STOP_ENCODING = 1035;
inline constexpr CommandId ID_SAVE_DEFAULT_SETTINGS = 1040;

// Options and views.
inline constexpr CommandId ID_SHOW_AUDIO_SIGNAL = 32776;
inline constexpr CommandId ID_ERROR_CORRECTION = 32779;
inline constexpr CommandId ID_CLEAR = 32780;
inline constexpr CommandId ID_VIEW_ENCODING = 32783;
inline constexpr CommandId ID_VIEW_EVENTS = 32784;
inline constexpr CommandId ID_NETWORK_OPTIONS = 32786;

// The class library's standard commands.
inline constexpr CommandId ID_FILE_NEW = 57600;
inline constexpr CommandId ID_FILE_OPEN = 57601;
inline constexpr CommandId ID_FILE_SAVE = 57603;
inline constexpr CommandId ID_FILE_SAVE_AS = 57604;
inline constexpr CommandId ID_EDIT_COPY = 57634;
inline constexpr CommandId ID_EDIT_CUT = 57635;
inline constexpr CommandId ID_EDIT_PASTE = 57637;
inline constexpr CommandId ID_EDIT_UNDO = 57643;
inline constexpr CommandId ID_APP_ABOUT = 57664;
inline constexpr CommandId ID_APP_EXIT = 57665;
inline constexpr CommandId ID_HELP_INDEX = 57666;
inline constexpr CommandId ID_CONTEXT_HELP = 57668;
inline constexpr CommandId ID_HELP = 57669;
inline constexpr CommandId ID_NEXT_PANE = 57680;
inline constexpr CommandId ID_PREV_PANE = 57681;
inline constexpr CommandId ID_VIEW_TOOLBAR = 59392;
inline constexpr CommandId ID_VIEW_STATUS_BAR = 59393;

// Notification codes (high word of wParam; 0 for menus, accelerators and button clicks).
inline constexpr plat::WORD BN_CLICKED = 0;
inline constexpr plat::WORD LBN_SELCHANGE = 1;
inline constexpr plat::WORD CBN_SELCHANGE = 1;
inline constexpr plat::WORD EN_SETFOCUS = 0x0100;
inline constexpr plat::WORD EN_KILLFOCUS = 0x0200;
inline constexpr plat::WORD EN_CHANGE = 0x0300;

inline constexpr plat::WPARAM MakeCommandParam(CommandId id, plat::WORD code) {
    return static_cast<plat::WPARAM>((id & 0xFFFFu) | (static_cast<plat::DWORD>(code) << 16));
}
