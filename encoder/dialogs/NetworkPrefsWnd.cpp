/*
 * Backs the network buffer size dialog. The edit field is bound to m_bufferSize and checked by
 * ValidateBufferSize, which reads the field, replaces a number outside 2 to 1024 with 64, and
 * writes the number back as plain digits. OnInitDialog starts from the stored text or 64, and OnOK
 * stores the value only once it is accepted.
 */
#include "dialogs/NetworkPrefsWnd.h"

#include "core/DecimalText.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "templates/NetworkPrefsTemplate.h"

namespace {

constexpr int kSizeEdit = 1091;
constexpr int kStoredSize = 10;

} // namespace

CNetworkPrefsDlg::CNetworkPrefsDlg(QWidget* parent, CSettings* settings)
        : CTemplateDialog(NetworkPrefsTemplate(), parent), m_settings(settings) {}

void CNetworkPrefsDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, kSizeEdit, m_bufferSize); }

plat::BOOL CNetworkPrefsDlg::ValidateBufferSize(plat::BOOL report) {
    // The field is read into m_bufferSize before parsing, so the typed text is what gets checked.
    UpdateData(true);
    std::int32_t value = ParseDecimalInt(m_bufferSize.c_str());
    plat::BOOL valid = plat::TRUE;
    // The range is inclusive: 2 and 1024 are kept, 1 and 1025 become 64.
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
        // The array starts zeroed, so a GetString that writes nothing leaves an empty string and
        // 64 is used.
        char stored[kStoredSize] = {};
        m_settings->GetString(Pref::NetOutBufferSize, stored, kStoredSize);
        m_bufferSize = stored[0] != '\0' ? stored : std::to_string(kDefault);
    }
    // The loaded text has to be in the field before ValidateBufferSize reads the field back.
    UpdateData(false);
    ValidateBufferSize(plat::FALSE);
    return true;
}

void CNetworkPrefsDlg::OnOK() {
    if (!ValidateBufferSize(plat::TRUE)) {
        // On refusal the field already shows 64 and takes the focus; the dialog stays open.
        if (QWidget* edit = GetDlgItem(kSizeEdit)) edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!UpdateData(true)) return;
    EndDialog(ID_OK);
    // The store is written only for an accepted value.
    if (m_settings != nullptr) m_settings->SetString(Pref::NetOutBufferSize, m_bufferSize.c_str());
}
