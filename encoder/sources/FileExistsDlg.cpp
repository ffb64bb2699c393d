/*
 * Backs the dialog shown when a destination file already exists. The object gathers the existing
 * file's path, description and prompt, and DoModal hands it to a presenter installed with
 * SetFileExistsPresenter, which does the asking. The presenter is one function-local object shared
 * by every dialog, and when none is installed every dialog answers cancel. FitPathToWidth shortens
 * a path from the left for display, measuring whole UTF-8 characters with a width callback the
 * caller supplies.
 */
#include "sources/FileExistsDlg.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/StringIds.h"
#include "core/StringTable.h"
#include "plat/message_box.h"
#include "sources/AudioFile.h"

namespace {

FileExistsPresenter& Presenter() {
    static FileExistsPresenter presenter;
    return presenter;
}

// One string per character: a whole UTF-8 sequence, or a single byte that starts none.
std::vector<std::string_view> SplitUtf8(std::string_view text) {
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Lead bytes F0–F4 start four-byte sequences, E0–EF three-byte ones and C2–DF two-byte
        // ones, and any other byte stands alone. A sequence cut short by the end of the text, or
        // by a following byte that is not 10xxxxxx, falls back to one byte.
        std::size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? (lead <= 0xEF ? 3 : 1) : lead >= 0xC2 ? 2 : 1;
        if (i + n > text.size()) n = 1;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 1;
        }
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

std::string Text(std::uint32_t id) {
    const char* text = LoadString(id);
    // A missing string gives an empty text.
    return text ? text : "";
}

} // namespace

CFileExistsDlg::CFileExistsDlg(CDestinationOwner* parent, const CAudioFile* existing, plat::BOOL descriptionDiffers,
                               plat::BOOL noContentsChoice, const char* compressionName)
        : m_compressionName(compressionName ? compressionName : ""), m_prompt(Text(IDS_CHOOSE_OPTIONS)),
          m_parent(parent), m_existing(existing), m_descriptionDiffers(descriptionDiffers ? plat::TRUE : plat::FALSE),
          m_noContentsChoice(noContentsChoice ? plat::TRUE : plat::FALSE) {}

void CFileExistsDlg::OnInitDialog() {
    m_path = m_existing ? m_existing->GetPath() : "";
    // The existing file's description is filled in only when it differs.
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
    // Any answer other than IDOK counts as cancel.
    return presenter(*this) == plat::IDOK ? plat::IDOK : plat::IDCANCEL;
}

FileExistsPresenter SetFileExistsPresenter(FileExistsPresenter presenter) {
    // Returns the presenter it replaced, so a caller can put it back.
    return std::exchange(Presenter(), std::move(presenter));
}

std::string FitPathToWidth(const std::string& path, int width, const std::function<int(std::string_view)>& charWidth) {
    std::vector<std::string_view> chars = SplitUtf8(path);
    const int available = width - 3 * charWidth(".");
    int total = 0;
    std::size_t cutAt = chars.size();
    // Measures from the end, so the end of the path is what stays visible.
    for (std::size_t i = chars.size(); i-- > 0;) {
        total += charWidth(chars[i]);
        if (total > available) {
            cutAt = i;
            break;
        }
    }
    if (cutAt == chars.size()) return path;
    // The cut character and the two before it become dots, everything before them blanks; a cut at the first
    // or second character still leaves three dots at the start.
    std::string out;
    const std::size_t dotsFrom = cutAt >= 2 ? cutAt - 2 : 0;
    // With eight one-unit characters abcdefgh and width 6, three units remain for text and the cut
    // falls on e. The result is two blanks, three dots, then fgh.
    const std::size_t dotsTo = std::max<std::size_t>(cutAt + 1, std::min<std::size_t>(3, chars.size()));
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (i < dotsFrom) {
            out += ' ';
        } else if (i < dotsTo) {
            out += '.';
        } else {
            out += chars[i];
        }
    }
    return out;
}
