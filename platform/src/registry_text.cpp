// Text form: one "[root\key\path]" line per key, then its values as `@="text"` (the default value) or
// `"name"="text"`; texts are NUL-terminated REG_SZ data with \\ \" \n \r \t \xHH escapes, everything else
// `hex(type):aa,bb,...`.
#include "registry_text.h"

#include <cstdio>
#include <sstream>

namespace plat::detail {
namespace {

// Backslash, quote, newline, CR and tab get short escapes. Other control bytes and DEL become \xHH
// with uppercase digits, so byte 0x01 becomes \x01. Bytes 0x80 and above pass through unchanged,
// which keeps UTF-8 text as it is; the unsigned char loop variable makes that comparison hold.
std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Four characters plus the terminator.
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

// Accepts either case; -1 makes callers reject the line.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
bool Unquote(const std::string& text, std::size_t* pos, std::string* out) {
    std::size_t i = *pos;
    if (i >= text.size() || text[i] != '"') return false;
    ++i;
    out->clear();
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') {
            *pos = i;
            return true;
        }
        if (c != '\\') {
            *out += c;
            continue;
        }
        if (i >= text.size()) return false;
        const char e = text[i++];
        switch (e) {
        case 'n':
            *out += '\n';
            break;
        case 'r':
            *out += '\r';
            break;
        case 't':
            *out += '\t';
            break;
        case 'x': {
            // \x needs exactly two hex digits after it, so \x4 at the end of the line fails.
            if (i + 2 > text.size()) return false;
            const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) return false;
            *out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            *out += e;
        }
    }
    // Reached the end of the line with no closing quote.
    return false;
}

// A value line is @= for the default value or a quoted name then =, followed by either a quoted
// text that must end the line or hex(type): with byte pairs.
bool ParseValue(const std::string& line, RegistryValue* value) {
    std::size_t pos = 0;
    if (line.compare(0, 2, "@=") == 0) {
        value->name.clear();
        pos = 2;
    } else {
        if (!Unquote(line, &pos, &value->name) || pos >= line.size() || line[pos] != '=') return false;
        ++pos;
    }
    if (pos < line.size() && line[pos] == '"') {
        std::string text;
        if (!Unquote(line, &pos, &text) || pos != line.size()) return false;
        value->type = 1; // REG_SZ
        // Stored with a terminating NUL, so "ab" becomes bytes 61 62 00, the form FormatRegistry
        // writes back as text.
        value->data.assign(text.begin(), text.end());
        value->data.push_back(0);
        return true;
    }
    unsigned type = 0;
    int consumed = 0;
    // sscanf returns 1 as soon as the type is read, but %n is reached only if the colon matched,
    // so "hex(1)" with no colon leaves consumed at 0 and is rejected.
    if (std::sscanf(line.c_str() + pos, "hex(%u):%n", &type, &consumed) != 1 || consumed == 0) return false;
    pos += static_cast<std::size_t>(consumed);
    value->type = type;
    value->data.clear();
    // Each byte is two hex digits of either case, and a comma must follow any byte that is not
    // last. A single trailing comma is accepted; nothing after the colon gives empty data.
    while (pos < line.size()) {
        if (pos + 2 > line.size()) return false;
        const int hi = HexDigit(line[pos]), lo = HexDigit(line[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        value->data.push_back(static_cast<BYTE>(hi * 16 + lo));
        pos += 2;
        if (pos < line.size() && line[pos++] != ',') return false;
    }
    return true;
}

// True only when the data ends in a NUL and has no NUL before it, so the text form can carry it;
// an empty text is the single byte 00.
bool IsPlainText(const std::vector<BYTE>& data) {
    if (data.empty() || data.back() != 0) return false;
    for (std::size_t i = 0; i + 1 < data.size(); ++i) {
        if (data[i] == 0) return false;
    }
    return true;
}

} // namespace

// Lowercases only ASCII A to Z, so other bytes must match exactly. The length never changes, which
// Create relies on.
std::string Fold(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Each backslash or the end of the string closes a segment. An empty segment (leading, trailing or
// doubled backslash) fails. The post-increment check lets 33 segments pass, a root plus 32 names,
// and fails on the 34th.
bool IsKeyPath(const std::string& path) {
    std::size_t levels = 0, length = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\') {
            if (length == 0 || length > kLongestKeyName || levels++ > kMostKeyLevels) return false;
            length = 0;
        } else if (static_cast<unsigned char>(path[i]) < 0x20) {
            return false;
        } else {
            ++length;
        }
    }
    return true;
}

// Looks up by folded path, so "Root\A" finds a key created as "ROOT\a".
RegistryKey* RegistryStore::Find(const std::string& path) {
    auto it = keys.find(Fold(path));
    return it == keys.end() ? nullptr : &it->second;
}

RegistryKey* RegistryStore::Create(const std::string& path) {
    const std::string folded = Fold(path);
    // Adds each prefix that ends before a backslash and then the whole path: A\B\C makes A, A\B
    // and A\B\C. Folding keeps lengths, so the same offsets cut both strings. Keys that already
    // exist keep their first spelling.
    for (std::size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
        const auto [it, added] = keys.try_emplace(folded.substr(0, end));
        if (added) it->second.path = path.substr(0, end);
        if (end == std::string::npos) return &it->second;
    }
}

void RegistryStore::Apply(const RegistryStore& changes) {
    for (const auto& [folded, changed] : changes.keys) {
        RegistryKey* key = Create(changed.path);
        // Same-named values are replaced; values here that changes lacks are kept, and no key is
        // removed.
        for (const auto& [name, value] : changed.values) key->values[name] = value;
    }
}

void ParseRegistry(const std::string& text, RegistryStore* store) {
    std::stringstream lines(text);
    std::string line;
    RegistryKey* key = nullptr;
    while (std::getline(lines, line)) {
        // Accepts CRLF line endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // A header that fails to parse clears key, so the values under it are dropped instead
            // of going to the previous key.
            key = nullptr;
            if (line.size() > 2 && line.back() == ']') {
                const std::string path = line.substr(1, line.size() - 2);
                if (IsKeyPath(path)) key = store->Create(path);
            }
            continue;
        }
        RegistryValue value;
        // Stored by folded name, so a later line for the same name in any case replaces the
        // earlier one.
        if (key && ParseValue(line, &value)) key->values[Fold(value.name)] = std::move(value);
    }
}

std::string FormatRegistry(const RegistryStore& store) {
    // The parser skips this line because it starts with ';'.
    std::string out = "; Quendel settings store\n";
    for (const auto& [folded, key] : store.keys) {
        if (key.values.empty()) {
            // A key under it brings it back, so that the file is no longer than the keys it names.
            const std::string below = folded + '\\';
            // In the map's order the first key at or after folded plus backslash is the first
            // possible descendant, so checking its prefix tells whether any key lies below.
            const auto next = store.keys.lower_bound(below);
            if (next != store.keys.end() && next->first.compare(0, below.size(), below) == 0) continue;
        }
        out += "\n[" + key.path + "]\n";
        for (const auto& [name, value] : key.values) {
            out += value.name.empty() ? std::string("@=") : "\"" + Escape(value.name) + "\"=";
            // The trailing NUL is left out of the quoted form; ParseValue puts it back.
            if (value.type == 1 && IsPlainText(value.data)) {
                out += "\"" + Escape(std::string(value.data.begin(), value.data.end() - 1)) + "\"\n";
                continue;
            }
            char head[24];
            std::snprintf(head, sizeof head, "hex(%u):", static_cast<unsigned>(value.type));
            out += head;
            for (std::size_t i = 0; i < value.data.size(); ++i) {
                char byte[4];
                // Lowercase digits, with a comma before every byte but the first: bytes 1 and 255
                // give 01,ff.
                std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", value.data[i]);
                out += byte;
            }
            out += "\n";
        }
    }
    return out;
}

} // namespace plat::detail
