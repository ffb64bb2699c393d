#include "templates/FileExistsTemplate.h"

namespace {

using K = ControlKind;
constexpr plat::DWORD TAB = WS_TABSTOP;

constexpr ControlTemplate kControls[] = {
    {1052, K::Static, nullptr, SS_LEFT, {5, 7, 175, 8}},
    {-1, K::Static, "This file already exists.", SS_LEFT, {5, 16, 75, 9}},
    {1041, K::Static, "It was encoded using a different compression type:", SS_LEFT, {5, 31, 174, 8}},
    {1082, K::Static, nullptr, SS_LEFT, {5, 40, 174, 7}},
    {1057, K::Static, "It has a different description:", SS_LEFT, {5, 55, 94, 9}},
    {1066, K::GroupBox, " Description ", 0, {5, 63, 174, 52}},
    {1054, K::Static, "Title:", SS_LEFT, {9, 74, 33, 8}},
    {1004, K::Static, nullptr, SS_LEFT, {48, 74, 127, 8}},
    {1055, K::Static, "Author:", SS_LEFT, {9, 86, 33, 8}},
    {1005, K::Static, nullptr, SS_LEFT, {48, 86, 127, 8}},
    {1056, K::Static, "Copyright:", SS_LEFT, {9, 99, 33, 8}},
    {1006, K::Static, nullptr, SS_LEFT, {48, 99, 127, 8}},
    {1064, K::Static, nullptr, SS_CENTER, {10, 121, 165, 8}},
    {1065, K::GroupBox, " Contents ", 0, {5, 130, 79, 40}},
    {1058, K::RadioButton, "&Replace ", WS_GROUP | TAB, {23, 142, 41, 10}},
    {1059, K::RadioButton, "&Append", 0, {23, 153, 41, 10}},
    {1062, K::GroupBox, " Description ", 0, {100, 130, 79, 40}},
    {1060, K::RadioButton, "&Do not change", WS_GROUP | TAB, {110, 142, 59, 10}},
    {1061, K::RadioButton, "C&hange", 0, {110, 153, 59, 10}},
    {1, K::DefPushButton, "&OK", TAB, {34, 179, 50, 14}},
    {2, K::PushButton, "&Cancel", TAB, {100, 179, 50, 14}},
};

// The Description group sits at x 100 and the Contents group at x 5, the place the Description
// choice takes when the Contents choice is not shown; statics with no text here get theirs from
// the dialog's values.
constexpr DialogTemplate kDialog{IDD_FILE_EXISTS, "Quendel Encoder", "MS Sans Serif", 8, 185, 199, kControls};

} // namespace

const DialogTemplate& FileExistsTemplate() { return kDialog; }
