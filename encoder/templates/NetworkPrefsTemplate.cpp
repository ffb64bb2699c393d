/*
 * Lays out the network preferences box: one edit, ID 1091, for the outgoing buffer size, between
 * its label and the word Kilobytes, with OK (1) and Cancel (2) buttons below.
 */
#include "templates/NetworkPrefsTemplate.h"

namespace {

using K = ControlKind;

constexpr ControlTemplate kControls[] = {
    {-1, K::Static, "Outgoing Buffer Size:", SS_LEFT, {23, 17, 70, 8}},
    {1091, K::Edit, nullptr, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, {102, 15, 26, 12}},
    {-1, K::Static, "Kilobytes", SS_LEFT, {132, 17, 30, 8}},
    {1, K::DefPushButton, "OK", WS_TABSTOP, {35, 40, 50, 14}},
    {2, K::PushButton, "Cancel", WS_TABSTOP, {101, 40, 50, 14}},
};

constexpr DialogTemplate kDialog{IDD_NETWORK_PREFS, "Network Preferences", "MS Sans Serif", 8, 186, 60, kControls};

} // namespace

const DialogTemplate& NetworkPrefsTemplate() { return kDialog; }
