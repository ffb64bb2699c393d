/*
 * Lays out the box that asks for the format of a source file read as raw samples: a sample rate
 * edit over a list, a format list, and 8-bit or 16-bit radio buttons.
 */
#include "templates/SourceFormatTemplate.h"

namespace {

using K = ControlKind;
constexpr plat::DWORD TAB = WS_TABSTOP;
// The two lists notify the dialog, scroll vertically and have a border; 1049 and 1050 are the same
// IDs that the encoding view gives its sampling rate list and edit.
constexpr plat::DWORD LIST = LBS_NOTIFY | WS_VSCROLL | WS_BORDER | TAB;

constexpr ControlTemplate kControls[] = {
    {-1, K::Static, "Please specify the format of the source file", SS_CENTER, {9, 4, 167, 10}},
    {-1, K::GroupBox, "Sample Rate", 0, {4, 18, 52, 85}},
    {1050, K::Edit, nullptr, ES_AUTOHSCROLL | WS_BORDER | TAB, {11, 31, 38, 12}},
    {1049, K::ListBox, nullptr, LIST, {11, 46, 38, 52}},
    {-1, K::GroupBox, "Format", 0, {62, 18, 85, 64}},
    {1051, K::ListBox, nullptr, LIST, {66, 32, 77, 47}},
    {-1, K::GroupBox, "Resolution", 0, {153, 18, 58, 44}},
    {1044, K::RadioButton, "&8-bit", WS_GROUP | TAB, {164, 31, 36, 10}},
    {1045, K::RadioButton, "1&6-bit", 0, {164, 46, 36, 10}},
    {1, K::DefPushButton, "OK", TAB, {83, 89, 50, 14}},
    {2, K::PushButton, "Cancel", TAB, {156, 89, 50, 14}},
};

constexpr DialogTemplate kDialog{IDD_SOURCE_FORMAT, "Source File Format", "MS Sans Serif", 8, 217, 108, kControls};

} // namespace

const DialogTemplate& SourceFormatTemplate() { return kDialog; }
