#include "app/AboutWnd.h"

#include "core/MessageFormat.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "templates/AboutTemplate.h"

namespace {

constexpr std::size_t kAboutTextLimit = 1024;

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CTemplateDialog(AboutTemplate(), parent) {
    m_text = FormatMessageText(kAboutTextLimit, LoadString(IDS_ABOUT_FORMAT), "Quendel(tm) Encoder", " (32-bit) ", "",
                               "", "2.1.0.0", "Version 2.1", kCopyrightLine, kProjectAddress);
}

void CAboutDlg::DoDataExchange(CDataExchange& dx) { DDX_Text(dx, IDC_ABOUT_TEXT, m_text); }
