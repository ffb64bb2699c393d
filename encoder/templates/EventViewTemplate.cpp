/*
 * Lays out the event view's controls: a file edit and Browse button on the left, and Play, Stop
 * and Mark buttons on the right. All of them lie from y 163 down in a 394 by 198 form, which
 * leaves the area above them free.
 */
#include "templates/EventViewTemplate.h"

namespace {

using K = ControlKind;
constexpr plat::DWORD TAB = WS_TABSTOP;

constexpr ControlTemplate kControls[] = {
    {1013, K::Static, "File:", SS_LEFT, {3, 164, 17, 8}},
    {1010, K::Edit, nullptr, ES_AUTOHSCROLL | WS_BORDER | TAB, {22, 163, 153, 13}},
    {1014, K::PushButton, "Browse...", TAB, {22, 180, 46, 14}},
    {1088, K::PushButton, "Play", TAB, {210, 163, 50, 13}},
    {1089, K::PushButton, "Stop", TAB, {279, 163, 50, 13}},
    {1087, K::PushButton, "Mark", TAB, {344, 163, 50, 13}},
};

constexpr DialogTemplate kForm{IDD_EVENT_VIEW, nullptr, "MS Sans Serif", 8, 394, 198, kControls};

} // namespace

const DialogTemplate& EventViewTemplate() { return kForm; }
