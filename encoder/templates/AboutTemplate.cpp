/*
 * Describes the About box as constant data: one centred static whose text is set at run time,
 * above an OK button with ID 1 (IDOK).
 */
#include "templates/AboutTemplate.h"

namespace {

using K = ControlKind;

constexpr ControlTemplate kControls[] = {
    {IDC_ABOUT_TEXT, K::Static, "", SS_CENTER, {4, 7, 176, 57}},
    {1, K::DefPushButton, "&OK", WS_TABSTOP, {69, 72, 50, 14}},
};

constexpr DialogTemplate kDialog{IDD_ABOUT, "About", "MS Sans Serif", 8, 185, 92, kControls};

} // namespace

const DialogTemplate& AboutTemplate() { return kDialog; }
