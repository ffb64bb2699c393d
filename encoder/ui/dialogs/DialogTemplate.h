// Dialog and form templates as C++ tables: every control's id, kind, text, style and rectangle in dialog
// units, in template (tab) order. A template is data; DialogBuilder turns it into widgets.
#pragma once

#include <span>

#include "plat/types.h"

enum class ControlKind {
    Static,
    Edit,
    PushButton,
    DefPushButton,
    OwnerDrawButton,
    CheckBox,
    RadioButton,
    GroupBox,
    ListBox,
    DropDownList,
};

// Styles: window styles in the high word, the kind's own styles in the low word.
inline constexpr plat::DWORD WS_TABSTOP = 0x00010000;
inline constexpr plat::DWORD WS_GROUP = 0x00020000;
inline constexpr plat::DWORD WS_VSCROLL = 0x00200000;
inline constexpr plat::DWORD WS_BORDER = 0x00800000;
inline constexpr plat::DWORD WS_DISABLED = 0x08000000;
inline constexpr plat::DWORD SS_LEFT = 0x0000;
inline constexpr plat::DWORD SS_CENTER = 0x0001;
inline constexpr plat::DWORD SS_RIGHT = 0x0002;
inline constexpr plat::DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr plat::DWORD ES_PASSWORD = 0x0020;
inline constexpr plat::DWORD ES_READONLY = 0x0800;
inline constexpr plat::DWORD LBS_NOTIFY = 0x0001;
inline constexpr plat::DWORD LBS_SORT = 0x0002;
inline constexpr plat::DWORD CBS_SORT = 0x0100;

// Rectangle in dialog units: left, top, width, height.
struct DlgRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct ControlTemplate {
    int id; // -1: a static or group without an id
    ControlKind kind;
    const char* text; // null: no text
    plat::DWORD style;
    DlgRect rect;
    bool hidden = false; // a control without WS_VISIBLE
};

struct DialogTemplate {
    int id;
    const char* caption; // null: a child form without caption
    const char* fontName;
    int pointSize;
    int cx; // size in dialog units
    int cy;
    std::span<const ControlTemplate> controls;
};
