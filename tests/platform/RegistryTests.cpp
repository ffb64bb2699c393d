/*
 * Tests the registry layer that keeps HKEY_CLASSES_ROOT keys in a text file at RegistryFilePath(),
 * below XDG_CONFIG_HOME. The file holds a "[HKEY_CLASSES_ROOT\...]" header per key and an "@="
 * line for its default value. The fixture points XDG_CONFIG_HOME at a fresh temporary home for
 * each test. Write and WriteBytes create a key, set its default value and close it; the close
 * reports whether saving to the file succeeded. Read opens a key and queries its value. Tests
 * cover the data kept in the file, replacing the file atomically, stores others may plant, links,
 * FIFOs, the limits on keys, failed saves, programs saving at once, and stores that cannot be
 * read.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "ChildrenAtOnce.h"
#include "FileSizeLimit.h"
#include "ScopedEnv.h"
#include "SparseFile.h"
#include "TempDir.h"
#include "plat/registry.h"

using namespace plat;

namespace {

// A deep key path that several tests build their keys under.
const char kPrefs[] = "Software\\Tolvane\\Quendel Encoder\\2.1\\Preferences";

class RegistryTest : public ::testing::Test {
protected:
    LONG Write(const std::string& subKey, const std::string& text) {
        // The terminator is added, so the stored REG_SZ value includes it; reads return it, as in
        // "800\0".
        return WriteBytes(subKey, REG_SZ, std::string(text) + '\0');
    }
    LONG WriteBytes(const std::string& subKey, DWORD type, const std::string& bytes) {
        HKEY key = nullptr;
        const LONG created = RegCreateKey(HKEY_CLASSES_ROOT, subKey.c_str(), &key);
        if (created != ERROR_SUCCESS) return created;
        EXPECT_EQ(RegSetValueEx(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
        // The result of the close is returned because saving to the file can fail there, as
        // AFailedWriteIsReportedByTheClose shows.
        return RegCloseKey(key);
    }
    // The default value's bytes, or the error.
    LONG Read(const std::string& subKey, std::string* bytes, DWORD limit = 256, DWORD* type = nullptr) {
        HKEY key = nullptr;
        const LONG opened = RegOpenKey(HKEY_CLASSES_ROOT, subKey.c_str(), &key);
        if (opened != ERROR_SUCCESS) {
            // A failed open must leave the handle null.
            EXPECT_EQ(key, nullptr);
            return opened;
        }
        // The buffer is filled with 0x7F, and only the first size bytes are kept, so bytes the
        // call did not write never reach the result.
        std::string buffer(limit, '\x7F');
        DWORD size = limit;
        const LONG r = RegQueryValueEx(key, nullptr, nullptr, type, reinterpret_cast<BYTE*>(buffer.data()), &size);
        *bytes = r == ERROR_SUCCESS ? buffer.substr(0, size) : std::to_string(size);
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        return r;
    }
    // The default argument is evaluated at each call, so it follows whatever XDG_CONFIG_HOME is
    // set to at that moment.
    static std::string FileText(const std::string& path = RegistryFilePath()) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // A store as another program (or another user) left it.
    static void Plant(const TempDir& config, const std::string& text) {
        std::filesystem::create_directories(config.File("quendel"));
        config.WriteText("quendel/registry", text);
    }
    // The names are sorted so that comparisons do not depend on the order in which the directory
    // lists them.
    static std::vector<std::string> Names(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    // home is declared before xdg, so it exists when xdg reads its path and is removed only after
    // xdg has restored the variable.
    TempDir home;
    ScopedEnv xdg{"XDG_CONFIG_HOME", home.Path()};
};

TEST_F(RegistryTest, ValuesRoundTripThroughTheFile) {
    EXPECT_EQ(RegistryFilePath(), home.File("quendel/registry"));
    const std::string width = std::string(kPrefs) + "\\Width";
    ASSERT_EQ(Write(width, "800"), ERROR_SUCCESS);
    EXPECT_NE(FileText().find(
                  "[HKEY_CLASSES_ROOT\\Software\\Tolvane\\Quendel Encoder\\2.1\\Preferences\\Width]\n@=\"800\"\n"),
              std::string::npos);
    std::string value;
    DWORD type = 0;
    // Keys are found whatever the letter case of each part of the path.
    ASSERT_EQ(Read("software\\TOLVANE\\quendel encoder\\2.1\\preferences\\width", &value, 256, &type), ERROR_SUCCESS);
    EXPECT_EQ(value, std::string("800\0", 4));
    EXPECT_EQ(type, REG_SZ);

    // Another copy of the program replaced the file: the next open sees its value.
    TempDir other;
    {
        ScopedEnv elsewhere("XDG_CONFIG_HOME", other.Path());
        ASSERT_EQ(Write(width, "1024"), ERROR_SUCCESS);
    }
    // The file written under the other home replaces this one, so the next Read must take its
    // value from the file.
    std::filesystem::rename(other.File("quendel/registry"), RegistryFilePath());
    ASSERT_EQ(Read(width, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, std::string("1024\0", 5));
}

TEST_F(RegistryTest, MissingKeysAndValues) {
    std::string value;
    EXPECT_EQ(Read(std::string(kPrefs) + "\\Height", &value), ERROR_FILE_NOT_FOUND);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, kPrefs, &key), ERROR_SUCCESS);
    DWORD size = 16;
    BYTE buffer[16];
    // A key that exists but has no default value also gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, buffer, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle that has been closed is no longer valid, so closing it again fails.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // Creating the key made its parents too.
    ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "Software\\Tolvane", &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, SizesEmptyTextAndTooSmallBuffers) {
    const std::string title = std::string(kPrefs) + "\\Title";
    ASSERT_EQ(Write(title, ""), ERROR_SUCCESS);
    std::string value;
    ASSERT_EQ(Read(title, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, std::string("\0", 1)); // a stored empty text still has its terminator
    // 253 characters plus the terminator make 254 bytes. A 254-byte buffer takes them all; a
    // 253-byte buffer gives ERROR_MORE_DATA with 254 as the size needed.
    ASSERT_EQ(Write(title, std::string(253, 't')), ERROR_SUCCESS);
    EXPECT_EQ(Read(title, &value, 254), ERROR_SUCCESS);
    EXPECT_EQ(value.size(), 254u);
    EXPECT_EQ(Read(title, &value, 253), ERROR_MORE_DATA);
    EXPECT_EQ(value, "254"); // the size needed
}

TEST_F(RegistryTest, OddValuesSurviveTheFile) {
    // Each text holds a quote, a backslash, a line break, control bytes, UTF-8, or something that
    // looks like a header or a value line. The file must escape them, or reading it back would
    // split or misread the entries.
    const std::string texts[] = {"quote \" and backslash \\ ", "line\nbreak\rand\ttab", "\x01\x1F\x7F control",
                                 "\xC3\xA9t\xC3\xA9 UTF-8",    "[not a key]",           "@=\"not a value\""};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        ASSERT_EQ(Write(std::string(kPrefs) + "\\Odd" + std::to_string(i), texts[i]), ERROR_SUCCESS);
    }
    const std::string binary("\0a\0b", 4); // not one text: kept as bytes
    ASSERT_EQ(WriteBytes(std::string(kPrefs) + "\\Binary", REG_BINARY, binary), ERROR_SUCCESS);
    // A REG_SZ value without a terminator comes back as its 3 bytes, with nothing added.
    ASSERT_EQ(WriteBytes(std::string(kPrefs) + "\\Unterminated", REG_SZ, "abc"), ERROR_SUCCESS);
    {
        TempDir other; // forget the store in memory: it is read back from the file
        ScopedEnv elsewhere("XDG_CONFIG_HOME", other.Path());
        std::string none;
        // The other home has no store, so this Read confirms that the store was switched. After
        // the block, the first store is loaded again from its file.
        EXPECT_EQ(Read(std::string(kPrefs) + "\\Odd0", &none), ERROR_FILE_NOT_FOUND);
    }
    std::string value;
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        ASSERT_EQ(Read(std::string(kPrefs) + "\\Odd" + std::to_string(i), &value), ERROR_SUCCESS);
        EXPECT_EQ(value, texts[i] + '\0') << i;
    }
    DWORD type = 0;
    ASSERT_EQ(Read(std::string(kPrefs) + "\\Binary", &value, 256, &type), ERROR_SUCCESS);
    EXPECT_EQ(value, binary);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(Read(std::string(kPrefs) + "\\Unterminated", &value, 256, &type), ERROR_SUCCESS);
    EXPECT_EQ(value, "abc");
    EXPECT_EQ(type, REG_SZ);
}

TEST_F(RegistryTest, ReplacesTheFileAtomically) {
    const std::string port = std::string(kPrefs) + "\\Port";
    ASSERT_EQ(Write(port, "1080"), ERROR_SUCCESS);
    const std::string before = FileText();
    // The old file is opened before the second save, so the old version can still be read through
    // this descriptor afterwards.
    const int old = open(RegistryFilePath().c_str(), O_RDONLY);
    ASSERT_GE(old, 0);
    ASSERT_EQ(Write(port, "9999"), ERROR_SUCCESS);
    // The old file was not rewritten in place: a reader that had it open still has it whole.
    std::string kept(before.size() + 16, '\0');
    const ssize_t n = pread(old, kept.data(), kept.size(), 0);
    close(old);
    // A failed pread returns -1, which becomes an empty text.
    kept.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(kept, before);
    EXPECT_NE(FileText().find("@=\"9999\""), std::string::npos);
    // No temporary file left behind; the lock stays for the next save.
    EXPECT_EQ(Names(home.File("quendel")), (std::vector<std::string>{"registry", "registry.lock"}));
}

TEST_F(RegistryTest, AFailedWriteIsReportedByTheClose) {
    // A file named like the store's directory stops that directory from being created, so the save
    // fails.
    home.WriteText("quendel", "a file where the directory should be");
    EXPECT_EQ(Write(std::string(kPrefs) + "\\X", "1"), ERROR_CANTWRITE);
}

TEST_F(RegistryTest, UnreadableLinesAreSkipped) {
    std::filesystem::create_directories(home.File("quendel"));
    // The file holds a line outside any key, an unterminated quoted value, a hex value with bad
    // digits, lines ending in CR LF, a header without its ']', and a value after that broken
    // header. Only B's value can be read.
    home.WriteText("quendel/registry",
                   "garbage line\n[HKEY_CLASSES_ROOT\\A]\n@=\"unterminated\n\"x\"=hex(3):zz\n[HKEY_CLASSES_ROOT\\B]\r\n"
                   "@=\"fine\"\r\n[broken\n@=\"orphan\"\n");
    std::string value;
    ASSERT_EQ(Read("B", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, std::string("fine\0", 5));
    EXPECT_EQ(Read("A", &value), ERROR_FILE_NOT_FOUND); // the key is there, its value was not readable
}

TEST_F(RegistryTest, HomeComesFromThePasswordDatabaseWhenHomeIsUnusable) {
    const passwd* user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    const std::string own = std::string(user->pw_dir) + "/.config/quendel/registry";
    // Both variables must be unusable before the password database is consulted.
    unsetenv("XDG_CONFIG_HOME"); // the fixture puts it back
    {
        ScopedEnv homeEnv("HOME", "");
        EXPECT_EQ(RegistryFilePath(), own);
        unsetenv("HOME");
        EXPECT_EQ(RegistryFilePath(), own);
    }
    {
        ScopedEnv homeEnv("HOME", "relative/home");
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", "relative/config");
        // A relative XDG_CONFIG_HOME and a relative HOME are both ignored, in favour of the home
        // the password database gives.
        EXPECT_EQ(RegistryFilePath(), own);
    }
    ScopedEnv homeEnv("HOME", "/elsewhere");
    // An absolute HOME is used, with ".config" added below it.
    EXPECT_EQ(RegistryFilePath(), "/elsewhere/.config/quendel/registry");
}

// A store in a place that another user owns or may write is not read, and not written either.
TEST_F(RegistryTest, StoresOthersMayPlantAreRefused) {
    constexpr uid_t kNobody = 65534;
    struct Case {
        const char* what;
        bool refused;
        bool (*apply)(const TempDir& config); // false when this user cannot set the case up
    };
    // Write permission for others on the config directory, the store directory or the file gets
    // the store refused, as does another owner. A sticky, world-writable store directory and a
    // file others may only read are accepted.
    const Case cases[] = {
        {"config directory world-writable", true, [](const TempDir& c) { return chmod(c.Path().c_str(), 0777) == 0; }},
        {"store directory group-writable", true,
         [](const TempDir& c) { return chmod(c.File("quendel").c_str(), 0770) == 0; }},
        {"store directory sticky and world-writable", false,
         [](const TempDir& c) { return chmod(c.File("quendel").c_str(), 01777) == 0; }},
        {"file world-writable", true,
         [](const TempDir& c) { return chmod(c.File("quendel/registry").c_str(), 0666) == 0; }},
        {"file readable by all", false,
         [](const TempDir& c) { return chmod(c.File("quendel/registry").c_str(), 0644) == 0; }},
        {"store directory of another user", true,
         [](const TempDir& c) { return chown(c.File("quendel").c_str(), kNobody, kNobody) == 0; }},
        {"file of another user", true,
         [](const TempDir& c) { return chown(c.File("quendel/registry").c_str(), kNobody, kNobody) == 0; }},
        {"link of another user to our own file", true,
         [](const TempDir& c) {
             // The real file moves to "ours" and a link takes its place. The link is then given to
             // another user, so the store must be refused even though the link leads to our own
             // file.
             const std::string file = c.File("quendel/registry"), ours = c.File("ours");
             return rename(file.c_str(), ours.c_str()) == 0 && symlink(ours.c_str(), file.c_str()) == 0 &&
                    lchown(file.c_str(), kNobody, kNobody) == 0;
         }},
    };
    const std::string planted = "[HKEY_CLASSES_ROOT\\Host]\n@=\"planted.example\"\n";
    for (const Case& c : cases) {
        TempDir config;
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", config.Path());
        Plant(config, planted);
        // chown and lchown to another user need privilege; without it the case is skipped.
        if (!c.apply(config)) continue; // only root may give files away
        std::string value;
        if (c.refused) {
            EXPECT_EQ(Read("Host", &value), ERROR_FILE_NOT_FOUND) << c.what;
            EXPECT_EQ(Write("Host", "mine"), ERROR_CANTWRITE) << c.what;
            // A refused write leaves the planted text exactly as it was.
            EXPECT_EQ(FileText(), planted) << c.what;
        } else {
            EXPECT_EQ(Read("Host", &value), ERROR_SUCCESS) << c.what;
            EXPECT_EQ(value, std::string("planted.example\0", 16)) << c.what;
            EXPECT_EQ(Write("Host", "mine"), ERROR_SUCCESS) << c.what;
        }
    }
}

TEST_F(RegistryTest, ALinkedStoreIsWrittenThroughTheLink) {
    TempDir real;
    struct Case {
        const char* what;
        std::string target, link; // the link's text
        bool exists;
    };
    // The link sits in the store's directory, two levels below the temporary directories' parent.
    const std::string up = "../../" + std::filesystem::path(real.Path()).filename().string();
    const Case cases[] = {
        {"absolute", real.File("settings"), real.File("settings"), true},
        {"relative", real.File("relative"), up + "/relative", true},
        {"to a file not there yet", real.File("new"), up + "/new", false},
    };
    std::filesystem::create_directories(home.File("quendel"));
    for (const Case& c : cases) {
        // The previous case's link is removed so that each case makes a new one.
        std::filesystem::remove(home.File("quendel/registry"));
        if (c.exists) {
            std::ofstream(c.target) << "[HKEY_CLASSES_ROOT\\Kept]\n@=\"yes\"\n";
            ASSERT_EQ(chmod(c.target.c_str(), 0640), 0);
        }
        ASSERT_EQ(symlink(c.link.c_str(), home.File("quendel/registry").c_str()), 0) << c.what;
        ASSERT_EQ(Write("Port", c.what), ERROR_SUCCESS) << c.what;
        // The save replaces the target and leaves the link a link.
        EXPECT_TRUE(std::filesystem::is_symlink(home.File("quendel/registry"))) << c.what;
        EXPECT_NE(FileText(c.target).find(std::string("@=\"") + c.what + "\""), std::string::npos) << c.what;
        struct stat st {};
        ASSERT_EQ(stat(c.target.c_str(), &st), 0);
        if (c.exists) {
            EXPECT_NE(FileText(c.target).find("[HKEY_CLASSES_ROOT\\Kept]"), std::string::npos) << c.what;
            EXPECT_EQ(st.st_mode & 0777, 0640u) << c.what;
        }
    }
    // No temporary files; the lock lies beside the file replaced, where every name for it leads.
    EXPECT_EQ(Names(home.File("quendel")), std::vector<std::string>{"registry"});
    EXPECT_EQ(Names(real.Path()),
              (std::vector<std::string>{"new", "new.lock", "relative", "relative.lock", "settings", "settings.lock"}));
}

// Opening a FIFO for reading waits for a writer: a store in its place must neither hang nor be replaced.
TEST_F(RegistryTest, AStoreThatIsNoRegularFileReadsAsAbsent) {
    std::filesystem::create_directories(home.File("quendel"));
    const std::string path = home.File("quendel/registry");
    struct Case {
        const char* what;
        bool (*make)(const std::string& path);
        mode_t type;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }, S_IFIFO},
        {"link to a FIFO",
         [](const std::string& p) {
             // A FIFO already at the ".fifo" name is accepted, so only the link itself has to be
             // created.
             return (mkfifo((p + ".fifo").c_str(), 0600) == 0 || errno == EEXIST) &&
                    symlink((p + ".fifo").c_str(), p.c_str()) == 0;
         },
         S_IFLNK},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        ASSERT_TRUE(c.make(path)) << c.what;
        // The store is used on another thread, so that the test can notice if the thread blocks.
        auto tried = std::async(std::launch::async, [&] {
            std::string value;
            return std::pair(Read("Host", &value), Write("Host", "mine"));
        });
        if (tried.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
            // Give the reader a writer so that the test ends, and fail.
            const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
            if (fd >= 0) close(fd);
            tried.wait();
            ADD_FAILURE() << c.what << ": reading the store blocked";
            continue;
        }
        // The read finds nothing, and the write is refused rather than replacing the FIFO.
        EXPECT_EQ(tried.get(), std::pair(ERROR_FILE_NOT_FOUND, ERROR_CANTWRITE)) << c.what;
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0) << c.what;
        // lstat shows the entry is still a FIFO, or still a link, of the type it was made as.
        EXPECT_EQ(st.st_mode & S_IFMT, c.type) << c.what;
    }
}

TEST_F(RegistryTest, KeysTooDeepOrTooLongAreRefusedNotAmplified) {
    std::string deep = "HKEY_CLASSES_ROOT";
    for (int i = 0; i < 5000; ++i) deep += "\\k";
    // The store holds a key 5000 levels deep, a name of 256 characters, a path with an empty part
    // between two backslashes, and one valid key.
    Plant(home, "[" + deep +
                    "]\n@=\"deep\"\n"
                    "[HKEY_CLASSES_ROOT\\" +
                    std::string(256, 'n') +
                    "]\n@=\"long\"\n"
                    "[HKEY_CLASSES_ROOT\\A\\\\B]\n@=\"empty name\"\n"
                    "[HKEY_CLASSES_ROOT\\Fine]\n@=\"fine\"\n");
    HKEY key = nullptr;
    for (const char* skipped : {"k", "A"}) { // nor any of their parents
        EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, skipped, &key), ERROR_FILE_NOT_FOUND) << skipped;
    }
    // A name of 256 characters is refused as a bad key, not reported as missing.
    EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, std::string(256, 'n').c_str(), &key), ERROR_BADKEY);
    std::string value;
    ASSERT_EQ(Read("Fine", &value), ERROR_SUCCESS);
    ASSERT_EQ(Write("Fine", "saved"), ERROR_SUCCESS);
    // Saving writes back only the valid key, so the skipped keys do not make the file grow.
    EXPECT_LT(std::filesystem::file_size(RegistryFilePath()), 200u);

    // The longest keys the store takes are also read back from its file.
    std::string deepest, tooDeep;
    // 32 levels of 255 characters each, with 31 backslashes between them, make 32 * 255 + 31 =
    // 8191 characters, the deepest path accepted here.
    for (int i = 0; i < 32; ++i) deepest += (i ? "\\" : "") + std::string(255, static_cast<char>('a' + i % 26));
    tooDeep = deepest + "\\x";
    struct Case {
        std::string key;
        LONG result;
    };
    const Case cases[] = {
        {deepest, ERROR_SUCCESS},
        {tooDeep, ERROR_BADKEY},
        {"Software\\" + std::string(256, 'n'), ERROR_BADKEY},
        {"Software\\bad\x01name", ERROR_BADKEY},
    };
    for (const Case& c : cases) EXPECT_EQ(Write(c.key, "edge"), c.result) << c.key.size();
    // A separate header for each of the 31 parents would add thousands of bytes, so the file's
    // size shows that only the key itself is written.
    EXPECT_LT(std::filesystem::file_size(RegistryFilePath()), deepest.size() + 200); // its parents go unwritten
    {
        TempDir other; // forget the store in memory
        ScopedEnv elsewhere("XDG_CONFIG_HOME", other.Path());
        // An empty store under the other home confirms the switch. After the block, the deepest
        // key must be read back from its own file.
        EXPECT_EQ(Read(deepest, &value), ERROR_FILE_NOT_FOUND);
    }
    ASSERT_EQ(Read(deepest, &value), ERROR_SUCCESS);
    EXPECT_EQ(value, std::string("edge\0", 5));
}

// A save that fails (here the file size limit, as a full disk) leaves the store as the file has it.
TEST_F(RegistryTest, AfterAFailedSaveWhatIsReadIsWhatIsStored) {
    ASSERT_EQ(Write("Port", "1080"), ERROR_SUCCESS);
    HKEY pending = nullptr;
    // Host's value is set but the key stays open, so that value is pending until the close.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "Host", &pending), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(pending, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("h"), 2), ERROR_SUCCESS);
    LONG failed = 0, pendingClosed = 0;
    {
        // With a 1024-byte limit, a save holding the 4000-byte value cannot be written.
        const FileSizeLimit limit(1024);
        failed = Write("Port", std::string(4000, '9'));
        pendingClosed = RegCloseKey(pending);
    }
    EXPECT_EQ(failed, ERROR_CANTWRITE);
    EXPECT_EQ(pendingClosed, ERROR_CANTWRITE); // its value went with the failed save
    std::string value;
    ASSERT_EQ(Read("Port", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, std::string("1080\0", 5));
    // Host's value was lost with the failed save, so the store read back matches the file and not
    // the memory.
    EXPECT_EQ(Read("Host", &value), ERROR_FILE_NOT_FOUND);
}

// Copies of the program that save at one time: each save takes in what the others saved, and none fails.
TEST_F(RegistryTest, ProgramsSavingAtOnceKeepEachOthersKeys) {
    ASSERT_EQ(Write("Kept", "before"), ERROR_SUCCESS);
    constexpr int kPrograms = 3, kSaves = 100;
    const auto saver = [](int program) { return std::string(kPrefs) + "\\Saver" + std::to_string(program); };
    // Each child saves its own key 100 times while the other children do the same, and counts its
    // failed saves, capped at 255.
    const std::vector<int> failures = RunInChildrenAtOnce(kPrograms, [&](int program) {
        int failed = 0;
        for (int i = 1; i <= kSaves; ++i) failed += Write(saver(program), std::to_string(i)) != ERROR_SUCCESS;
        return std::min(failed, 255);
    });
    EXPECT_EQ(failures, std::vector<int>(kPrograms, 0));
    std::string value;
    for (int program = 0; program < kPrograms; ++program) {
        ASSERT_EQ(Read(saver(program), &value), ERROR_SUCCESS) << program;
        // Each key ends with its last value, 100, and the key saved before the children started is
        // still there.
        EXPECT_EQ(value, std::to_string(kSaves) + '\0') << program;
    }
    ASSERT_EQ(Read("Kept", &value), ERROR_SUCCESS);
    EXPECT_EQ(value, std::string("before\0", 7));
    EXPECT_EQ(Names(home.File("quendel")), (std::vector<std::string>{"registry", "registry.lock"}));
}

// A store this run cannot read, or one larger than any store holds, reads as empty and is never saved over,
// so that its keys are still there for a run that can read it. The run says so once on standard error.
TEST_F(RegistryTest, AStoreThatCannotBeReadIsNeverSavedOver) {
    const std::string planted = "[HKEY_CLASSES_ROOT\\Host]\n@=\"planted.example\"\n";
    const auto oversized = [&](std::uint64_t size) {
        // The sparse file starts with the planted text and reaches the given size without writing
        // the bytes in between.
        return [&planted, size](const std::string& path) {
            return WriteSparseFile(path, size, {{0, std::vector<std::uint8_t>(planted.begin(), planted.end())}}) &&
                   chmod(path.c_str(), 0600) == 0;
        };
    };
    struct Case {
        const char* what;
        std::function<bool(const std::string& path)> make;
    };
    const Case cases[] = {
        {"mode 000",
         [&](const std::string& path) {
             std::ofstream(path) << planted;
             return chmod(path.c_str(), 0) == 0;
         }},
        {"one byte over 1 MiB", oversized(kLargestRegistryFile + 1)},
        {"4 GiB", oversized(std::uint64_t{4} << 30)},
    };
    for (const Case& c : cases) {
        TempDir config;
        ScopedEnv xdgEnv("XDG_CONFIG_HOME", config.Path());
        std::filesystem::create_directories(config.File("quendel"));
        const std::string path = config.File("quendel/registry");
        ASSERT_TRUE(c.make(path)) << c.what;
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        const std::string errPath = config.File("stderr");
        // The child redirects standard error to a file and drops all capabilities before using the
        // store. It returns 255 if that setup fails; otherwise it sets bit 1 if the read found a
        // value, and bits 2 and 4 if either write was not refused.
        const std::vector<int> wrong = RunInChildrenAtOnce(1, [&](int) {
            // Without the capabilities that let root read any file: as any other user runs.
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct none[2]{};
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err < 0 || dup2(err, 2) < 0 || syscall(SYS_capset, &header, none) != 0) return 255;
            std::string value;
            return (Read("Host", &value) != ERROR_FILE_NOT_FOUND ? 1 : 0) |
                   (Write("Host", "mine") != ERROR_CANTWRITE ? 2 : 0) |
                   (Write("Port", "1080") != ERROR_CANTWRITE ? 4 : 0);
        });
        EXPECT_EQ(wrong, std::vector<int>{0}) << c.what;
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // The same inode, size and modification time show that the file was neither replaced nor
        // written.
        EXPECT_EQ(std::tuple(after.st_ino, after.st_size, after.st_mtim.tv_sec, after.st_mtim.tv_nsec),
                  std::tuple(before.st_ino, before.st_size, before.st_mtim.tv_sec, before.st_mtim.tv_nsec))
            << c.what;
        const std::string said = FileText(errPath);
        // Three calls failed, yet standard error holds one line, and that line names the file.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
        EXPECT_NE(said.find(path), std::string::npos) << c.what << ": " << said;
    }
}

} // namespace
