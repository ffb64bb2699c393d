// The question asked before a run encodes into a compressed file that already exists: the file's path, what
// differs from the new encoding (compression, description), and the choices for its contents and its
// description. This object holds what the dialog exchanges and which of its parts show; the window itself
// belongs to the program's interface, which installs a presenter that shows it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "plat/types.h"

class CAudioFile;
class CDestinationOwner;

class CFileExistsDlg {
public:
    // existing: the file on disk (path and description); compressionName: the display name of the codec it
    // was made with, given only when the compression differs (null or empty otherwise).
    CFileExistsDlg(CDestinationOwner* parent, const CAudioFile* existing, plat::BOOL descriptionDiffers,
                   plat::BOOL noContentsChoice, const char* compressionName);

    // Initialises the values and the parts shown, then has the presenter run the dialog: IDOK or IDCANCEL.
    // Without a presenter the answer is IDCANCEL, so that nothing is replaced unasked.
    int DoModal();
    // What the window takes over before it shows: the existing description when it differs, the prompt, the
    // initial choices (Replace, Change).
    void OnInitDialog();

    // Parts of the window after OnInitDialog.
    plat::BOOL ShowsCompression() const { return !m_compressionName.empty(); }
    plat::BOOL ShowsDescription() const { return m_descriptionDiffers; }
    plat::BOOL ShowsContentsChoice() const { return !m_noContentsChoice; }
    // The Description choice stands where the Contents choice would.
    plat::BOOL DescriptionChoiceMoved() const { return m_noContentsChoice && m_descriptionDiffers; }

    CDestinationOwner* GetParent() const { return m_parent; }
    const CAudioFile* GetExistingFile() const { return m_existing; }

    // Exchanged values: texts, and the choices (-1 none; contents 0 Replace, 1 Append; description 0 Do not
    // change, 1 Change). m_path is the whole path; the window fits it to its control (FitPathToWidth).
    std::string m_author;
    std::string m_copyright;
    std::string m_path;
    std::string m_title;
    std::string m_compressionName;
    std::string m_prompt;
    int m_contentsChoice = -1;
    int m_descriptionChoice = -1;

private:
    CDestinationOwner* m_parent;
    const CAudioFile* m_existing;
    plat::BOOL m_descriptionDiffers;
    plat::BOOL m_noContentsChoice;
};

// Runs the dialog modally and returns IDOK or IDCANCEL, leaving the choices in the object.
using FileExistsPresenter = std::function<int(CFileExistsDlg&)>;
// Installs the presenter (empty: none) and returns the one it replaces.
FileExistsPresenter SetFileExistsPresenter(FileExistsPresenter presenter);

// The path as it fits width pixels, as many characters long as the path (UTF-8 characters, each invalid byte
// one): whole when it fits, else blanks, three dots and the end of the path that fits, the case kept.
// charWidth gives the width of one character (its UTF-8 bytes) in the font.
std::string FitPathToWidth(const std::string& path, int width, const std::function<int(std::string_view)>& charWidth);
