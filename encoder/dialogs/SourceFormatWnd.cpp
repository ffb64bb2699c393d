/*
 * Runs the source format dialog. OnInitDialog takes the rate index, the format index and the 8- or
 * 16-bit choice from the settings, clamps both indexes, lets the file extension override the
 * format, and fills both lists. A change of rate selection copies the listed rate into the rate
 * text. OnOK keeps the last selected rows, stores the indexes and the resolution as 16 or 8, and
 * closes. The lists are selected with notifications blocked, so filling them does not run the
 * selection handler.
 */
#include "dialogs/SourceFormatWnd.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>
#include <cctype>
#include <string>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "templates/SourceFormatTemplate.h"
#include "ui/drawing/UiText.h"

namespace {

constexpr int kRateEdit = 1050;
constexpr int kRateList = 1049;
constexpr int kFormatList = 1051;
constexpr int kEightBit = 1044;

// The selected row, -1 for none.
int Selection(const QListWidget* list) {
    const QListWidgetItem* item = list ? list->currentItem() : nullptr;
    // A current row that is not selected counts as no selection, so a list the user cleared
    // reports -1.
    return item != nullptr && item->isSelected() ? list->currentRow() : -1;
}

// Selecting from code is no notification, as with the platform's list boxes.
void Select(QListWidget* list, int row) {
    // The blocker is active until the function returns, covering the setCurrentRow call.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(row);
}

bool SameText(const std::string& a, const char* b) {
    // Only the first string is upper-cased, so the second must already be upper-case. The
    // four-iterator std::equal fails when the lengths differ: "wav" matches "WAV", but "wave" does
    // not.
    return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                      [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == y; });
}

} // namespace

CSourceFormatDlg::CSourceFormatDlg(QWidget* parent, CSettings* settings, std::string extension)
        : CTemplateDialog(SourceFormatTemplate(), parent), m_settings(settings), m_extension(std::move(extension)) {
    // Only the rate list is watched; the format list is read only when OK is pressed.
    OnNotify(LBN_SELCHANGE, kRateList, [this] { OnSelchangeSampleRate(); });
}

void CSourceFormatDlg::DoDataExchange(CDataExchange& dx) {
    DDX_Control(dx, kRateList, m_rateList);
    DDX_Control(dx, kFormatList, m_formatList);
    // The radio group starts at the 8-bit button, so 0 means 8-bit and 1 means 16-bit; OnOK treats
    // a negative value as 8-bit.
    DDX_Radio(dx, kEightBit, m_resolution);
    DDX_Text(dx, kRateEdit, m_rateText);
}

bool CSourceFormatDlg::OnInitDialog() {
    // The list pointers are used below without a null check, so they must be bound by this point.
    CTemplateDialog::OnInitDialog();
    if (m_settings != nullptr) {
        // A stored index from another version or a hand-edited store still names an entry.
        m_rateIndex = std::clamp(m_settings->GetInt(Pref::SampleRateIndex, 0), 0, kRateCount - 1);
        m_formatIndex = std::clamp(m_settings->GetInt(Pref::FormatIndex, 0), 0, kFormatCount - 1);
        // Any stored value other than 16, for example 24, gives 8-bit.
        m_resolution = m_settings->GetInt(Pref::BitsPerSample, 8) == 16 ? 1 : 0;
    }
    // The extension wins over the stored format: "wav" gives 0 and "au" gives 1, and any other
    // extension keeps the stored index.
    if (SameText(m_extension, "WAV")) m_formatIndex = 0;
    if (SameText(m_extension, "AU")) m_formatIndex = 1;

    m_rateList->clear();
    for (const char* rate : kRates) m_rateList->addItem(UiText(rate));
    Select(m_rateList, m_rateIndex);
    // The rate text is reset to the listed entry, so text typed earlier is not kept.
    m_rateText = kRates[m_rateIndex];

    m_formatList->clear();
    m_formatList->addItem(UiText(LoadString(IDS_FORMAT_WINDOWS_PCM)));
    m_formatList->addItem(UiText(LoadString(IDS_FORMAT_NEXT_SUN)));
    Select(m_formatList, m_formatIndex);

    UpdateData(false);
    return true;
}

void CSourceFormatDlg::OnSelchangeSampleRate() {
    // The form is read first so that the UpdateData(false) below does not put back an older radio
    // choice.
    UpdateData(true);
    const int row = Selection(m_rateList);
    // When no row is selected, the rate text stays as typed.
    if (row < 0) return;
    m_rateIndex = row;
    m_rateText = kRates[row];
    UpdateData(false);
}

void CSourceFormatDlg::OnOK() {
    // A failed read keeps the dialog open and stores nothing.
    if (!UpdateData(true)) return;
    // A list left without a selection keeps the entry it had.
    if (const int row = Selection(m_rateList); row >= 0) m_rateIndex = row;
    if (const int row = Selection(m_formatList); row >= 0) m_formatIndex = row;
    if (m_resolution < 0) m_resolution = 0;
    if (m_settings != nullptr) {
        // Only the indexes are stored, not the typed rate text, so the next opening shows the
        // listed rate.
        m_settings->SetInt(Pref::SampleRateIndex, m_rateIndex);
        m_settings->SetInt(Pref::FormatIndex, m_formatIndex);
        m_settings->SetInt(Pref::BitsPerSample, m_resolution == 1 ? 16 : 8);
    }
    EndDialog(ID_OK);
}
