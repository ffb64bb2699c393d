/*
 * Treats "/" as the only separator and the text after the last one as the file name; names made
 * only of their leading dots have no extension. The derived destination uses the last dot of the
 * name, while a typed destination is checked from its first.
 */
#include "view/PathRules.h"

#include <cctype>

namespace {

// The first "." of the last component that does not start it, or npos.
std::size_t FirstNameDot(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Dots that start the name mark a hidden file, not an extension.
    const std::size_t from = path.find_first_not_of('.', nameStart);
    // Example: "dir/..a.b.qd" has its name at 4, the first non-dot at 6 and the dot found at 7; a
    // name of only dots gives npos.
    return from == std::string::npos ? std::string::npos : path.find('.', from);
}

} // namespace

bool IsBlank(const std::string& text, const char* blanks) {
    return text.find_first_not_of(blanks) == std::string::npos;
}

std::size_t ExtensionDot(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot that starts the name marks a hidden file, not an extension.
    if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
    return dot;
}

std::string ExtensionOf(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string FileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DerivedDestinationPath(const std::string& sourcePath) {
    const std::size_t dot = ExtensionDot(sourcePath);
    // Example: "talk.wav" gives "talk.qd"; "notes" has no extension and gives "notes.qd".
    return sourcePath.substr(0, dot == std::string::npos ? sourcePath.size() : dot) + ".qd";
}

TypedDestination CompleteDestinationPath(const std::string& path) {
    TypedDestination result{true, path};
    // An empty path is accepted as it is.
    if (path.empty()) return result;
    const std::string name = FileNameOf(path);
    // Only the file name's first character decides the case: "Talk" becomes "Talk.QD", "talk"
    // becomes "talk.qd".
    const bool upper = !name.empty() && std::isupper(static_cast<unsigned char>(name[0]));
    const std::size_t dot = FirstNameDot(path);
    if (dot == std::string::npos) {
        result.path += upper ? ".QD" : ".qd";
    } else if (dot + 1 == path.size()) {
        result.path += upper ? "QD" : "qd";
    } else {
        const std::string ext = path.substr(dot);
        // The extension keeps its dot, so ".qd" is three characters; "talk.QD" is accepted as
        // typed, while "talk.old.qd" gives ".old.qd" and is rejected with an empty path.
        const bool qd = ext.size() == 3 && std::tolower(static_cast<unsigned char>(ext[1])) == 'q' &&
                        std::tolower(static_cast<unsigned char>(ext[2])) == 'd';
        if (!qd) result = {false, std::string()};
    }
    return result;
}
