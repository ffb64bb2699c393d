/*
 * Runs a dialog with one edit field for the network buffer size. OnInitDialog loads the stored
 * text into m_bufferSize and passes it through ValidateBufferSize without a message. OnOK
 * validates it again with a message and writes it back to the settings only if it is accepted.
 * Each validation reads the field into m_bufferSize, reduces it to a value from 2 to 1024 or else
 * 64, and shows the number alone in the field.
 */
#include "dialogs/NetworkPrefsDlg.h"

#include <cctype>

#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "templates/NetworkPrefsDialog.h"

namespace {

constexpr int kSizeEdit = 1091;
constexpr int kStoredSize = 10;

// Decimal-integer rules; a number past the maximum stops counting there, so no length of digits wraps
// into the accepted range.
int LeadingNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int value = 0;
    // Example: "99999" counts 9, 99, 999, then 9999 passes 1024 and 1025 comes back, which the
    // caller refuses; "  128kb" stops at the 'k' and gives 128.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > CNetworkPrefsDlg::kMaximum) return CNetworkPrefsDlg::kMaximum + 1;
    }
    return negative ? -value : value;
}

} // namespace

CNetworkPrefsDlg::CNetworkPrefsDlg(QWidget* parent, CSettings* settings)
        : CTemplateDialog(NetworkPrefsDialog(), parent), m_settings(settings) {}

void CNetworkPrefsDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, kSizeEdit, m_bufferSize); }

plat::BOOL CNetworkPrefsDlg::ValidateBufferSize(plat::BOOL report) {
    UpdateData(true);
    // "abc" gives 0 and "-5" gives -5: both are below 2 and become 64.
    int value = LeadingNumber(m_bufferSize);
    plat::BOOL valid = plat::TRUE;
    if (value < kMinimum || value > kMaximum) {
        if (report) ReportError(nullptr, IDS_INVALID_BUFFER_SIZE);
        value = kDefault;
        valid = plat::FALSE;
    }
    m_bufferSize = std::to_string(value);
    UpdateData(false);
    return valid;
}

bool CNetworkPrefsDlg::OnInitDialog() {
    if (m_settings != nullptr) {
        // The array starts zeroed, so if GetString puts nothing into it, the first character is
        // the terminator and 64 is used.
        char stored[kStoredSize] = {};
        m_settings->GetString(Pref::NetOutBufferSize, stored, kStoredSize);
        m_bufferSize = stored[0] != '\0' ? stored : std::to_string(kDefault);
    }
    // m_bufferSize must reach the field first, because ValidateBufferSize starts by reading the
    // field back into m_bufferSize.
    UpdateData(false);
    ValidateBufferSize(plat::FALSE);
    return true;
}

void CNetworkPrefsDlg::OnOK() {
    if (!ValidateBufferSize(plat::TRUE)) {
        // A refused value already shows as 64; focus goes to the field and the dialog stays open.
        if (QWidget* edit = GetDlgItem(kSizeEdit)) edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!UpdateData(true)) return;
    EndDialog(ID_OK);
    // Only a value that passed validation is stored.
    if (m_settings != nullptr) m_settings->SetString(Pref::NetOutBufferSize, m_bufferSize.c_str());
}
