/*
 * Holds the state of the question asked when a destination file already exists and shows it
 * through one replaceable presenter function. DoModal refills the fields from the existing file,
 * then hands the question to the presenter, which edits the choices in place and answers; with no
 * presenter the answer is cancel. FitPathToWidth shortens a path for display from its left end.
 */
#include "destination/FileExistsDlg.h"

#include <algorithm>
#include <utility>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "sources/AudioFile.h"

namespace {

FileExistsPresenter& Presenter() {
    // A function-local static, created at first use and shared by every question.
    static FileExistsPresenter presenter;
    return presenter;
}

std::string Text(std::uint32_t id) {
    const char* text = LoadString(id);
    return text ? text : "";
}

} // namespace

CFileExistsDlg::CFileExistsDlg(CDestinationOwner* parent, const CAudioFile* existing, plat::BOOL descriptionDiffers,
                               plat::BOOL noContentsChoice, const char* compressionName)
    : m_compressionName(compressionName ? compressionName : ""), m_prompt(Text(IDS_CHOOSE_OPTIONS)),
      m_parent(parent), m_existing(existing), m_descriptionDiffers(descriptionDiffers ? plat::TRUE : plat::FALSE),
      m_noContentsChoice(noContentsChoice ? plat::TRUE : plat::FALSE) {}

void CFileExistsDlg::OnInitDialog() {
    // Refilled at each DoModal, so earlier edits to the path and to both choices are overwritten.
    m_path = m_existing ? m_existing->GetPath() : "";
    if (m_descriptionDiffers && m_existing) {
        m_title = m_existing->GetTitle();
        m_author = m_existing->GetAuthor();
        m_copyright = m_existing->GetCopyright();
    }
    // With nothing to choose the dialog is a plain question.
    if (m_noContentsChoice && !m_descriptionDiffers) m_prompt = Text(IDS_REPLACE_EXISTING);
    m_contentsChoice = 0;
    m_descriptionChoice = 1;
}

int CFileExistsDlg::DoModal() {
    OnInitDialog();
    const FileExistsPresenter& presenter = Presenter();
    if (!presenter) return plat::IDCANCEL;
    return presenter(*this) == plat::IDOK ? plat::IDOK : plat::IDCANCEL;
}

FileExistsPresenter SetFileExistsPresenter(FileExistsPresenter presenter) {
    return std::exchange(Presenter(), std::move(presenter));
}

// Keeps the length of path. Walking from its end, it lowercases ASCII letters and sums their
// widths until the sum passes width less the width of three dots. That character and the two
// before it become dots, and all earlier ones become blanks. With every width 1 and width 10,
// '/AB/cdefgh' becomes '.../cdefgh'.
std::string FitPathToWidth(const std::string& path, int width, const std::function<int(char)>& charWidth) {
    std::string out = path;
    const int available = width - 3 * charWidth('.');
    int total = 0;
    bool cut = false;
    int dotsLeft = 0;
    int dots = 0;
    for (std::size_t i = out.size(); i-- > 0;) {
        char& c = out[i];
        if (!cut) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            total += charWidth(c);
            if (total > available) {
                c = '.';
                cut = true;
                dotsLeft = 2;
                dots = 1;
            }
        } else if (dotsLeft > 0) {
            c = '.';
            --dotsLeft;
            ++dots;
        } else {
            c = ' ';
        }
    }
    // A cut at the first or second character leaves room for fewer than three dots.
    if (cut && dots < 3) {
        const std::size_t n = std::min<std::size_t>(3, out.size());
        out.replace(0, n, std::string(n, '.'));
    }
    return out;
}
