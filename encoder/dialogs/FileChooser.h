// The file dialog of the encoder's "Browse..." buttons: the source or destination file types with the
// remembered one first, started in the remembered directory. The directory ("DefDirectory") is remembered
// after a choice and, for sources, the file type ("Extension") when the chooser goes. Lives on the stack of
// the handler that uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plat/types.h"
#include "ui/files/FileDialogPresenter.h"

class CSettings;
class QWidget;

class CFileChooser {
public:
    // Description and pattern pairs separated by '|', ended by "||".
    static constexpr const char* kSourceFilters =
        "WAV files (*.WAV)|*.WAV|QD files (*.QD)|*.QD|AU files (*.AU)|*.AU|PCM files (*.PCM)|*.PCM|All (*.*)|*.*||";
    static constexpr const char* kDestinationFilters = "QD files (*.QD)|*.QD|All (*.*)|*.*||";

    // settings may be null: nothing is read or written. A source chooser starts with the remembered file type
    // (WAV when none), a destination chooser with QD.
    CFileChooser(QWidget* parent, CSettings* settings, plat::BOOL sourceList);
    // A source chooser stores its file type, also when nothing was chosen.
    ~CFileChooser();
    CFileChooser(const CFileChooser&) = delete;
    CFileChooser& operator=(const CFileChooser&) = delete;

    // Takes the file type of path (up to three characters after a dot in the file name's last four); when it
    // differs from the remembered one, remembers it (adopt) or "*" (any type).
    void SetExtensionFromPath(const std::string& path, plat::BOOL adopt);
    // The filter list with the remembered file type's pair first (added when the list lacks it).
    const std::string& BuildFilter();
    // The dialog asks where to save, starting with path's directory and name (none when path is empty).
    void AskWhereToSave(const std::string& path);
    // TRUE when the user chose OK; the chosen files are then in GetPaths.
    plat::BOOL DoModal(std::uint32_t titleId, plat::BOOL multiple, plat::BOOL mustExist);

    // The chosen files, full paths exactly as the file system names them.
    const std::vector<std::string>& GetPaths() const { return m_paths; }
    const std::string& GetExtension() const { return m_extension; }
    const std::string& GetFilter() const { return m_filter; }

    // The pairs of a '|'-separated list, in order.
    static std::vector<FileFilter> SplitFilter(const std::string& filter);

private:
    std::string StartDirectory() const;

    QWidget* m_parent;
    CSettings* m_settings;
    plat::BOOL m_sourceList;
    const char* m_filterList;
    std::string m_filter;
    std::string m_extension;
    bool m_save = false;
    std::string m_saveName;
    std::vector<std::string> m_paths;
};
