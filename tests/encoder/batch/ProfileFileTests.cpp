// The settings file: which file a name means, and what its keys read as.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FifoWait.h"
#include "TempDir.h"
#include "batch/BatchKeys.h"
#include "batch/ProfileFile.h"

namespace {

// The current directory for the life of the object.
class ScopedDirectory {
public:
    // Remembers the old directory before changing it, and the destructor restores it; if the
    // change fails, std::filesystem throws.
    explicit ScopedDirectory(const std::string& path) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~ScopedDirectory() { std::filesystem::current_path(m_old); }

private:
    std::filesystem::path m_old;
};

class ProfileFileTest : public testing::Test {
protected:
    TempDir m_dir;
    // Members are initialised in declaration order, so the temporary directory exists before the
    // working directory moves into it, and m_here then reads the new one.
    ScopedDirectory m_cwd{m_dir.Path()};
    // The directory as the process sees it (a temporary directory may lie behind a symbolic link).
    std::string m_here = std::filesystem::current_path().string();
};

TEST_F(ProfileFileTest, ANameIsAbsoluteWhenItStartsWithASlashElseTakenFromTheCurrentDirectory) {
    const struct {
        std::string name;
        std::string path;
    } cases[] = {
        {"/etc/batch.ini", "/etc/batch.ini"},
        {"/", "/"},
        {"batch.ini", m_here + "/batch.ini"},
        {"sub/batch.ini", m_here + "/sub/batch.ini"},
        {"../batch.ini", m_here + "/../batch.ini"},
        {"C:batch.ini", m_here + "/C:batch.ini"}, // no drive letters here
        {"", m_here + "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(CProfileFile(c.name).GetPath(), c.path) << '"' << c.name << '"';
}

TEST_F(ProfileFileTest, TheRootDirectoryIsNotDoubled) {
    // At the root, the joined path is "/batch.ini", not "//batch.ini".
    ScopedDirectory root("/");
    EXPECT_EQ(CProfileFile("batch.ini").GetPath(), "/batch.ini");
}

TEST_F(ProfileFileTest, KeysOfTheSectionReadAsWrittenAndMissingOnesTakeTheirDefaults) {
    // Only [Default Settings] counts, so the same keys under [Other] are ignored; blanks around
    // the key and the value are dropped, as " Ann Example " shows.
    m_dir.WriteText("batch.ini", "[Other]\n"
                                 "Title=Not this one\n"
                                 "Compression=9\n"
                                 "[Default Settings]\n"
                                 "Title=Morning News\n"
                                 "author = Ann Example \n"
                                 "Compression=2 (the second codec)\n"
                                 "Play=-1\n"
                                 "Copyright=\n");
    const CProfileFile profile("batch.ini");
    char text[BatchKey::kTextBufferSize] = "stale";
    EXPECT_TRUE(profile.GetString(BatchKey::kSection, BatchKey::kTitle, text, sizeof text));
    EXPECT_STREQ(text, "Morning News");
    EXPECT_TRUE(profile.GetString(BatchKey::kSection, BatchKey::kAuthor, text, sizeof text));
    EXPECT_STREQ(text, "Ann Example");
    // An empty value returns FALSE with an empty buffer, just as a missing key does.
    EXPECT_FALSE(profile.GetString(BatchKey::kSection, BatchKey::kCopyright, text, sizeof text));
    EXPECT_STREQ(text, "");
    // Refills the buffer so the missing-key case shows that the buffer is cleared.
    std::strcpy(text, "stale");
    EXPECT_FALSE(profile.GetString(BatchKey::kSection, "Missing", text, sizeof text));
    EXPECT_STREQ(text, "");

    const struct {
        const char* key;
        int defaultValue;
        int value;
    } ints[] = {
        {BatchKey::kCompression, 1, 2}, {BatchKey::kPlay, 0, -1},      {BatchKey::kVelluto, 1, 1},
        {BatchKey::kSourceFile, 1, 1},  {BatchKey::kPlayStream, 7, 7},
    };
    for (const auto& c : ints) EXPECT_EQ(profile.GetInt(BatchKey::kSection, c.key, c.defaultValue), c.value) << c.key;
}

TEST_F(ProfileFileTest, ALongTextIsCutToTheBuffer) {
    // The 300 characters are cut to kTextBufferSize - 1 plus the terminator, and GetString still
    // returns TRUE.
    m_dir.WriteText("long.ini", "[Default Settings]\nTitle=" + std::string(300, 'x') + "\n");
    char text[BatchKey::kTextBufferSize];
    EXPECT_TRUE(
        CProfileFile(m_dir.File("long.ini")).GetString(BatchKey::kSection, BatchKey::kTitle, text, sizeof text));
    EXPECT_EQ(std::string(text), std::string(BatchKey::kTextBufferSize - 1, 'x'));
}

TEST_F(ProfileFileTest, AMissingUnreadableOrDirectoryFileGivesEveryKeyItsDefault) {
    const std::string unreadable = m_dir.WriteText("locked.ini", "[Default Settings]\nCompression=5\nTitle=T\n");
    ::chmod(unreadable.c_str(), 0);
    const bool locked = ::access(unreadable.c_str(), R_OK) != 0; // root reads it all the same
    // "" names the current directory and "/" the root; both are directories, not files.
    for (const std::string name : {"absent.ini", "", "/", "locked.ini"}) {
        if (name == "locked.ini" && !locked) continue;
        const CProfileFile profile(name);
        char text[BatchKey::kTextBufferSize] = "stale";
        EXPECT_FALSE(profile.GetString(BatchKey::kSection, BatchKey::kTitle, text, sizeof text)) << name;
        EXPECT_STREQ(text, "") << name;
        EXPECT_EQ(profile.GetInt(BatchKey::kSection, BatchKey::kCompression, 1), 1) << name;
    }
}

TEST_F(ProfileFileTest, SaysWhyAFileCannotBeReadAsSettings) {
    m_dir.WriteText("news.ini", "[Default Settings]\nTitle=T\n");
    const std::string locked = m_dir.WriteText("locked.ini", "[Default Settings]\n");
    ::chmod(locked.c_str(), 0);
    // A FIFO is a name that is no regular file, and opening it for reading could block.
    ASSERT_EQ(::mkfifo(m_dir.File("fifo.ini").c_str(), 0600), 0);
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {"news.ini", ""},
        {"absent.ini", std::strerror(ENOENT)},
        {"", ""}, // the current directory, named by no one: every key's default, nothing to say
        {"/", std::strerror(EISDIR)},
        {"fifo.ini", "not a regular file"},
        {"locked.ini", ::geteuid() == 0 ? "" : std::strerror(EACCES)}, // root reads it all the same
    };
    for (const auto& c : cases) EXPECT_EQ(CProfileFile(c.name).WhyUnreadable(), c.why) << '"' << c.name << '"';
}

TEST_F(ProfileFileTest, AReadAfterAWriteGivesWhatWasWritten) {
    // The [Other] section must survive writes to other sections.
    m_dir.WriteText("batch.ini", "[Default Settings]\nTitle=Old title\nCompression=2\n[Other]\nKeep=kept\n");
    CProfileFile profile("batch.ini");
    const struct {
        const char* what;
        const char* section;
        const char* key;
        const char* text; // null: written as the number
        int number;
        const char* reads; // the text read back
    } cases[] = {
        {"a new key", BatchKey::kSection, BatchKey::kAuthor, "Ann Example", 0, "Ann Example"},
        {"a value replaced", BatchKey::kSection, BatchKey::kTitle, "Morning News", 0, "Morning News"},
        {"a new section", "Later", "Note", "second", 0, "second"},
        {"blanks at the ends", BatchKey::kSection, BatchKey::kCopyright, " (c) 2024 ", 0, " (c) 2024 "},
        {"a number replaced", BatchKey::kSection, BatchKey::kCompression, nullptr, 7, "7"},
        {"a negative number", BatchKey::kSection, BatchKey::kPlay, nullptr, -1, "-1"},
        {"the smallest int", BatchKey::kSection, BatchKey::kVelluto, nullptr, INT_MIN, "-2147483648"},
        {"the largest int", "Later", BatchKey::kPlayStream, nullptr, INT_MAX, "2147483647"},
    };
    // The writes go one after another into the same file, and each must keep everything written
    // before it.
    for (const auto& c : cases) {
        ASSERT_TRUE(c.text ? profile.WriteString(c.section, c.key, c.text)
                           : profile.WriteInt(c.section, c.key, c.number))
            << c.what << ": " << std::strerror(errno);
    }
    // Every key reads as last written, through the object that wrote and through a new one.
    const CProfileFile fresh("batch.ini");
    // Reads through the object that wrote and through a new object that reads the file.
    for (const CProfileFile* reader : {static_cast<const CProfileFile*>(&profile), &fresh}) {
        for (const auto& c : cases) {
            char text[BatchKey::kTextBufferSize] = "stale";
            EXPECT_TRUE(reader->GetString(c.section, c.key, text, sizeof text)) << c.what;
            EXPECT_STREQ(text, c.reads) << c.what;
            if (!c.text) {
                // A default of 12345 would show up if a number key had gone missing.
                EXPECT_EQ(reader->GetInt(c.section, c.key, 12345), c.number) << c.what;
            }
        }
        char kept[16];
        EXPECT_TRUE(reader->GetString("Other", "Keep", kept, sizeof kept));
        EXPECT_STREQ(kept, "kept");
    }
    // Only batch.ini is left, with no temporary or spare file beside it.
    EXPECT_EQ(EntryNames(m_dir.Path()), std::vector<std::string>{"batch.ini"});
}

TEST_F(ProfileFileTest, AWriteToAMissingFileMakesIt) {
    CProfileFile profile("new.ini");
    // A missing file reports strerror(ENOENT) before the write and nothing after it.
    EXPECT_EQ(profile.WhyUnreadable(), std::strerror(ENOENT));
    ASSERT_TRUE(profile.WriteInt(BatchKey::kSection, BatchKey::kSourceFile, 0)) << std::strerror(errno);
    EXPECT_EQ(profile.WhyUnreadable(), "");
    EXPECT_EQ(profile.GetInt(BatchKey::kSection, BatchKey::kSourceFile, 1), 0);
    // The new file holds exactly the section header and the key.
    EXPECT_EQ(ReadFileText(m_dir.File("new.ini")), "[Default Settings]\nSourceFile=0\n");
    struct stat st {};
    ASSERT_EQ(::stat(m_dir.File("new.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// A write goes to a regular file only, by the rules of every replacement: the user's own link leads to the
// file it names, another user's link and anything that is no regular file refuse the write, which the
// caller learns, and nothing changes.
TEST_F(ProfileFileTest, AWriteThatTheFileRulesRefuseFailsAndChangesNothing) {
    const std::string own = m_dir.WriteText("own.ini", "[Default Settings]\nTitle=Own\n");
    // The link belongs to the test's own user, so a write through it is allowed.
    ASSERT_EQ(::symlink(own.c_str(), m_dir.File("link.ini").c_str()), 0);
    CProfileFile linked("link.ini");
    ASSERT_TRUE(linked.WriteString(BatchKey::kSection, BatchKey::kTitle, "Through the link")) << std::strerror(errno);
    EXPECT_EQ(ReadFileText(own), "[Default Settings]\nTitle=Through the link\n");
    // The write reached own.ini, and the name is still a link rather than a file put in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir.File("link.ini")));

    ASSERT_EQ(::mkfifo(m_dir.File("fifo.ini").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(m_dir.File("folder.ini").c_str(), 0700), 0);
    // One byte past the largest size a settings file may have.
    std::filesystem::resize_file(m_dir.WriteText("huge.ini", "[Default Settings]\n"), plat::kLargestProfileFile + 1);
    const struct {
        std::string name;
        int error;
    } cases[] = {
        {"fifo.ini", EINVAL}, {"folder.ini", EINVAL},        {"", EISDIR}, // the current directory
        {"huge.ini", EFBIG},  {"missing/batch.ini", ENOENT},
    };
    for (const auto& c : cases) {
        CProfileFile profile(c.name);
        // The write runs on a thread of its own, errno with it.
        const auto written = CallBesideFifo(m_dir.File("fifo.ini"), [&] {
            // errno is cleared so the check sees only the write's own errno.
            errno = 0;
            const plat::BOOL ok = profile.WriteString(BatchKey::kSection, BatchKey::kTitle, "T");
            return std::pair(ok, errno);
        });
        ASSERT_TRUE(written.has_value()) << c.name << ": the write waited on the FIFO";
        EXPECT_EQ(*written, std::pair(plat::FALSE, c.error)) << '"' << c.name << '"';
    }
    // The refused write left the oversized file at its full size.
    EXPECT_EQ(std::filesystem::file_size(m_dir.File("huge.ini")), plat::kLargestProfileFile + 1);
    // No entry was added or removed by any of the refused writes.
    EXPECT_EQ(EntryNames(m_dir.Path()),
              (std::vector<std::string>{"fifo.ini", "folder.ini", "huge.ini", "link.ini", "own.ini"}));

    // In a folder everyone may write, another user made the settings file's name a link to one of ours.
    TempDir shared;
    // Mode 01777 lets everyone write in the folder, with the sticky bit set.
    ASSERT_EQ(::chmod(shared.Path().c_str(), 01777), 0);
    const std::string planted = shared.File("batch.ini");
    ASSERT_EQ(::symlink(own.c_str(), planted.c_str()), 0);
    // lchown gives the link to uid and gid 65534, making it another user's link; only root may do
    // this.
    if (::lchown(planted.c_str(), 65534, 65534) != 0) GTEST_SKIP() << "only root gives links away";
    CProfileFile profile(planted);
    // The write is refused with EPERM, own.ini keeps its text, and the link stays in place.
    EXPECT_FALSE(profile.WriteString(BatchKey::kSection, BatchKey::kTitle, "Planted"));
    EXPECT_EQ(errno, EPERM);
    EXPECT_EQ(ReadFileText(own), "[Default Settings]\nTitle=Through the link\n");
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(EntryNames(shared.Path()), std::vector<std::string>{"batch.ini"});
}

} // namespace
