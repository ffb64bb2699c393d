/*
 * Wraps the platform file dialog for choosing sources or destinations. The constructor picks the
 * favoured file type, and BuildFilter reorders the '|'-separated filter list so that this type
 * comes first. DoModal opens the dialog in the remembered directory, then stores the chosen paths
 * and their directory in the settings. The destructor saves a source chooser's type. File types
 * are kept upper-case so that they compare with upper-cased patterns.
 */
#include "dialogs/FileChooser.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/ErrorReport.h"
#include "core/StringIds.h"
#include "core/StringTable.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// Pattern lists such as '*.WAV;*.wav' are split on ';' and each piece is upper-cased before the
// comparison, so pattern must already be upper-case.
bool HasPattern(const FileFilter& pair, const std::string& pattern) {
    std::size_t start = 0;
    // Using <= lets the last piece, after the final ';', be tested; the loop ends once start
    // passes the size.
    while (start <= pair.pattern.size()) {
        std::size_t end = pair.pattern.find(';', start);
        if (end == std::string::npos) end = pair.pattern.size();
        if (Upper(pair.pattern.substr(start, end - start)) == pattern) return true;
        start = end + 1;
    }
    return false;
}

std::string JoinFilter(const std::vector<FileFilter>& pairs) {
    std::string text;
    for (const FileFilter& pair : pairs) text += pair.description + "|" + pair.pattern + "|";
    // The extra bar turns the last pair's closing bar into the '||' that ends the list.
    return text + "|";
}

} // namespace

CFileChooser::CFileChooser(QWidget* parent, CSettings* settings, plat::BOOL sourceList)
        : m_parent(parent), m_settings(settings), m_sourceList(sourceList ? plat::TRUE : plat::FALSE),
          m_filterList(sourceList ? kSourceFilters : kDestinationFilters) {
    if (!m_sourceList) {
        m_extension = "QD";
        return;
    }
    if (m_settings != nullptr) {
        char stored[5] = {};
        // A five-byte buffer, enough for a short type such as WAV and its terminator.
        m_settings->GetString(Pref::Extension, stored, sizeof stored);
        m_extension = Upper(stored);
    }
    if (m_extension.empty()) m_extension = "WAV";
}

CFileChooser::~CFileChooser() {
    if (m_sourceList && m_settings != nullptr) m_settings->SetString(Pref::Extension, m_extension.c_str());
}

void CFileChooser::SetExtensionFromPath(const std::string& path, plat::BOOL adopt) {
    // Only the file name's own dot counts, never one in a directory name.
    const std::size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    // The dot is looked for only in the last four characters and never before the file name.
    // '/a/b.wav' gives WAV; '/a/song.flac' gives none, so the type that differs becomes '*', or,
    // when adopted, empty, which leaves the filter order as it is.
    const std::size_t from = path.size() >= 4 ? std::max(path.size() - 4, nameStart) : nameStart;
    std::string extension;
    for (std::size_t i = path.size(); i-- > from;) {
        if (path[i] == '.') {
            extension = path.substr(i + 1);
            break;
        }
    }
    extension = Upper(extension);
    if (extension != m_extension) m_extension = adopt ? extension : "*";
}

std::vector<FileFilter> CFileChooser::SplitFilter(const std::string& filter) {
    std::vector<FileFilter> pairs;
    std::size_t at = 0;
    // Stops at a '|' where a description should start, which is the end marker, or at a pair that
    // lacks its closing bar.
    while (at < filter.size() && filter[at] != '|') {
        const std::size_t bar = filter.find('|', at);
        if (bar == std::string::npos) break;
        const std::size_t end = filter.find('|', bar + 1);
        if (end == std::string::npos) break;
        pairs.push_back({filter.substr(at, bar - at), filter.substr(bar + 1, end - bar - 1)});
        at = end + 1;
    }
    return pairs;
}

const std::string& CFileChooser::BuildFilter() {
    std::vector<FileFilter> pairs = SplitFilter(m_filterList);
    // No file type to favour: the list as it stands.
    if (!m_extension.empty()) {
        const std::string pattern = "*." + m_extension;
        auto it = pairs.begin();
        while (it != pairs.end() && !HasPattern(*it, pattern)) ++it;
        if (it == pairs.end()) {
            // A type missing from the list gets its own pair: FLAC gives 'FLAC files (*.FLAC)'.
            pairs.insert(pairs.begin(), FileFilter{m_extension + " files (" + pattern + ")", pattern});
        } else {
            // rotate moves only the matching pair to the front and keeps the order of the others.
            // With AU favoured, the source list reads AU, WAV, QD, PCM, All; '*' matches the All
            // pair.
            std::rotate(pairs.begin(), it, it + 1);
        }
    }
    m_filter = JoinFilter(pairs);
    return m_filter;
}

std::string CFileChooser::StartDirectory() const {
    if (m_settings == nullptr) return {};
    // Room for any path the file system allows, not just the preference's usual size.
    std::string stored(PATH_MAX + 2, '\0');
    if (!m_settings->GetString(Pref::DefDirectory, stored.data(), static_cast<int>(stored.size()))) return {};
    // Cut at the first terminator that the settings read leaves.
    stored.resize(stored.find('\0'));
    std::error_code error;
    // A remembered directory that is gone: the dialog starts where the program is.
    if (stored.empty() || !std::filesystem::is_directory(stored, error)) return {};
    return stored;
}

void CFileChooser::AskWhereToSave(const std::string& path) {
    m_save = true;
    m_saveName = path;
}

plat::BOOL CFileChooser::DoModal(std::uint32_t titleId, plat::BOOL multiple, plat::BOOL mustExist) {
    FileDialogRequest request;
    request.parent = m_parent;
    request.directory = StartDirectory();
    request.filters = SplitFilter(BuildFilter());
    request.flags = OFN_HIDEREADONLY | (mustExist ? OFN_FILEMUSTEXIST : 0) | (multiple ? OFN_ALLOWMULTISELECT : 0);
    request.save = m_save;
    request.selection = m_saveName;
    const char* title = LoadString(titleId);
    request.title = title ? title : "";

    FileDialogAnswer answer;
    try {
        answer = ShowFileDialog(request);
    } catch (const std::bad_alloc&) {
        ReportError(nullptr, IDS_NO_MEMORY);
        return plat::FALSE;
    }
    // An OK without a file chooses nothing.
    if (!answer.ok || answer.paths.empty()) return plat::FALSE;
    m_paths = std::move(answer.paths);
    if (m_settings != nullptr) {
        std::error_code error;
        // The remembered directory is the parent of the first chosen path, made absolute.
        std::filesystem::path directory = std::filesystem::absolute(m_paths.front(), error).parent_path();
        if (!error && !directory.empty()) m_settings->SetString(Pref::DefDirectory, directory.c_str());
    }
    return plat::TRUE;
}
