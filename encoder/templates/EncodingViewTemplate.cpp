/*
 * Lays out the encoding view as constant data. A Source group on the left and a Destination group
 * on the right each have a pair of owner-drawn buttons that pick which set of controls below them
 * is in use. Description and Options groups lie beneath them.
 */
#include "templates/EncodingViewTemplate.h"

namespace {

using K = ControlKind;
// Tab-stop style alone, for buttons, lists and check boxes. The control list is also the Tab
// order, so the Enable Velluto box, listed last, is reached last even though it lies above the
// Playback Filter row.
constexpr plat::DWORD TAB = WS_TABSTOP;
// Shared style for single-line edits: the text scrolls sideways past the visible width, the edit
// takes the focus by Tab, and it has a border; the password edit adds ES_PASSWORD to it.
constexpr plat::DWORD EDIT = ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;

// In template (tab) order. The File controls of each side overlap the live or server ones; the view shows
// one set at a time.
constexpr ControlTemplate kControls[] = {
    {1011, K::OwnerDrawButton, "File", TAB, {57, 9, 32, 13}},
    {1012, K::OwnerDrawButton, "Live Stream", TAB, {89, 9, 50, 13}},
    {1013, K::Static, "File:", SS_LEFT, {10, 27, 17, 8}},
    {1010, K::Edit, nullptr, EDIT, {28, 26, 153, 13}},
    {1014, K::PushButton, "Browse...", TAB, {28, 43, 46, 14}},
    {1050, K::Edit, nullptr, EDIT, {19, 38, 43, 12}},
    {1049, K::ListBox, nullptr, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | TAB, {72, 30, 45, 25}},
    {1069, K::GroupBox, "Sampling Rate", 0, {11, 24, 115, 33}},
    {1044, K::RadioButton, "&8-bit", WS_GROUP | TAB, {142, 35, 32, 8}},
    {1045, K::RadioButton, "1&6-bit", 0, {142, 46, 32, 8}},
    {1070, K::GroupBox, "Resolution", 0, {135, 24, 46, 33}},
    {1037, K::GroupBox, " Source ", 0, {3, 2, 188, 62}},
    {1024, K::OwnerDrawButton, "File", TAB, {259, 9, 32, 13}},
    {1025, K::OwnerDrawButton, "Quendel Server", TAB, {291, 9, 69, 13}},
    {1018, K::Static, "File:", SS_LEFT, {213, 27, 17, 8}},
    {1020, K::Edit, nullptr, EDIT, {231, 26, 153, 13}},
    {1022, K::PushButton, "Browse...", TAB, {232, 43, 46, 14}},
    {1026, K::Static, "Host:", SS_LEFT, {213, 27, 17, 8}},
    {1027, K::Edit, nullptr, EDIT, {231, 26, 110, 13}},
    {1028, K::Static, "Port:", SS_LEFT, {344, 27, 15, 8}},
    {1029, K::Edit, nullptr, WS_TABSTOP | WS_BORDER, {362, 26, 22, 13}},
    {1030, K::Static, "File Name:", SS_LEFT, {213, 46, 35, 8}},
    {1031, K::Edit, nullptr, EDIT, {255, 44, 51, 12}},
    {1033, K::Static, "Password:", SS_LEFT, {309, 46, 33, 8}},
    {1032, K::Edit, nullptr, EDIT | ES_PASSWORD, {345, 44, 39, 12}},
    {1036, K::GroupBox, " Destination ", 0, {206, 2, 188, 62}},
    {1054, K::Static, "Title:", SS_LEFT, {7, 147, 34, 9}},
    {1004, K::Edit, nullptr, EDIT, {41, 145, 143, 13}},
    {1055, K::Static, "Author:", SS_LEFT, {7, 162, 34, 9}},
    {1005, K::Edit, nullptr, EDIT, {41, 160, 143, 13}},
    {1056, K::Static, "Copyright:", SS_LEFT, {7, 177, 34, 9}},
    {1006, K::Edit, nullptr, EDIT, {41, 175, 143, 12}},
    {1042, K::GroupBox, " Description ", 0, {3, 128, 188, 70}},
    {1041, K::Static, "Compression Type:", SS_LEFT, {213, 138, 63, 8}},
    {1008, K::DropDownList, nullptr, WS_VSCROLL | TAB, {279, 136, 109, 58}},
    {1009, K::CheckBox, "Play While Encoding", TAB, {309, 173, 79, 8}},
    {1007, K::CheckBox, "Enable Selective Record", TAB, {213, 150, 107, 8}},
    {1038, K::Static, "Playback Filter:", SS_LEFT, {213, 173, 68, 8}},
    {1015, K::DropDownList, nullptr, WS_VSCROLL | TAB, {213, 182, 175, 51}},
    {-1, K::GroupBox, " Options ", 0, {206, 128, 188, 70}},
    {1016, K::CheckBox, "Enable Velluto", TAB, {213, 162, 82, 8}},
};

// The form has no caption and is 394 by 198 units, the same size as the event view. The Source
// group spans x 3 to 191 and the Destination group x 206 to 394. The Destination file row and host
// row share one place, with both labels at 213, 27.
constexpr DialogTemplate kForm{IDD_ENCODING_VIEW, nullptr, "MS Sans Serif", 8, 394, 198, kControls};

} // namespace

const DialogTemplate& EncodingViewTemplate() { return kForm; }
