#include "settings/PasswordProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "plat/registry.h"
#include "qdbase/FileIo.h"
#include "qdbase/Links.h"
#include "qdbase/RegularFile.h"
#include "qdbase/ReplacementFile.h"
#include "qdbase/TemporaryFile.h"

namespace {

constexpr char kPrefix[] = "qdpw1:";
constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;

// Wipes the key when it goes out of scope.
struct Key {
    unsigned char bytes[crypto_secretbox_KEYBYTES];
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

enum class KeyFile {
    kLoaded,
    kAbsent,
    kRefused, // there, but not to be used
};

// A key file is used only when it is ours alone: a regular file of the key's size, owned by this user, with
// no rights for group or others. Anything else in its place (a FIFO that would wait for a writer for ever, a
// link) is refused at once.
KeyFile LoadKey(const std::string& path, Key& key) {
    const int fd = qdbase::OpenRegularFile(path.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? KeyFile::kAbsent : KeyFile::kRefused;
    struct stat st {};
    const bool usable = fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) == 0 &&
                        st.st_size == static_cast<off_t>(sizeof key.bytes);
    const bool ok = usable && qdbase::ReadWhole(fd, key.bytes, sizeof key.bytes);
    close(fd);
    return ok ? KeyFile::kLoaded : KeyFile::kRefused;
}

// Written under a temporary name and put into place only where no key is yet, so that a reader never sees
// half a key and two copies of the program that race end up with the same key.
bool CreateKey(const std::string& path, Key& key) {
    const std::string dir = qdbase::DirectoryOf(path);
    if (!qdbase::MakeDirectories(dir)) return false;
    std::string temp;
    const int fd = qdbase::CreateUniqueFile(dir, "password.key.", "", 0600, temp);
    if (fd < 0) return false;
    qdbase::FileId made;
    const bool known = qdbase::IdentifyDescriptor(fd, made);
    randombytes_buf(key.bytes, sizeof key.bytes);
    const bool written = fchmod(fd, 0600) == 0 && qdbase::WriteWhole(fd, key.bytes, sizeof key.bytes) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    const bool placed = written && closed && known && qdbase::PlaceWithoutReplacing(temp, made, path);
    if (!placed && known) qdbase::RemoveIfStill(temp, made);
    // Another copy of the program may have put its key there first: then that is the key.
    return placed || LoadKey(path, key) == KeyFile::kLoaded;
}

bool GetKey(Key& key, bool create) {
    if (sodium_init() < 0) return false;
    const std::string path = PasswordKeyPath();
    if (path.empty()) return false;
    switch (LoadKey(path, key)) {
    case KeyFile::kLoaded:
        return true;
    case KeyFile::kAbsent:
        return create && CreateKey(path, key);
    case KeyFile::kRefused:
        break;
    }
    // A key file that exists but may not be used is never replaced: it is reported by failing.
    return false;
}

} // namespace

std::string PasswordKeyPath() { return plat::ConfigurationFilePath("password.key"); }

bool ProtectPassword(const std::string& plain, std::string& stored) {
    Key key;
    if (!GetKey(key, true)) return false;
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), sealed.data(), key.bytes);
    std::string text(sodium_base64_ENCODED_LEN(sealed.size(), kVariant), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), kVariant);
    text.resize(std::strlen(text.c_str()));
    stored = kPrefix + text;
    return true;
}

bool RecoverPassword(const std::string& stored, std::string& plain) {
    if (stored.compare(0, kPrefixLength, kPrefix) != 0) return false;
    const std::string text = stored.substr(kPrefixLength);
    std::vector<unsigned char> sealed(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_init() < 0 ||
        sodium_base642bin(sealed.data(), sealed.size(), text.data(), text.size(), nullptr, &length, &end, kVariant) !=
            0 ||
        end != text.data() + text.size() || length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return false;
    }
    Key key;
    if (!GetKey(key, false)) return false;
    const std::size_t plainLength = length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES;
    std::vector<unsigned char> opened(plainLength + 1);
    if (crypto_secretbox_open_easy(opened.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                   length - crypto_secretbox_NONCEBYTES, sealed.data(), key.bytes) != 0) {
        return false;
    }
    const std::string result(reinterpret_cast<const char*>(opened.data()), plainLength);
    sodium_memzero(opened.data(), opened.size());
    // The password is a text: an embedded zero means it was not ours.
    if (result.find('\0') != std::string::npos) return false;
    plain = result;
    return true;
}
