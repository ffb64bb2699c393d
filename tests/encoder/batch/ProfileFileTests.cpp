// The settings file: which file a name means, and what its keys read as.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "TempDir.h"
#include "batch/BatchKeys.h"
#include "batch/ProfileFile.h"

namespace {

// The current directory for the life of the object.
class ScopedDirectory {
public:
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
    ScopedDirectory root("/");
    EXPECT_EQ(CProfileFile("batch.ini").GetPath(), "/batch.ini");
}

TEST_F(ProfileFileTest, KeysOfTheSectionReadAsWrittenAndMissingOnesTakeTheirDefaults) {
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
    EXPECT_FALSE(profile.GetString(BatchKey::kSection, BatchKey::kCopyright, text, sizeof text));
    EXPECT_STREQ(text, "");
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
    ASSERT_EQ(::mkfifo(m_dir.File("fifo.ini").c_str(), 0600), 0);
    const struct {
        std::string name;
        std::string why;
    } cases[] = {
        {"news.ini", ""},
        {"absent.ini", std::strerror(ENOENT)},
        {"", std::strerror(EISDIR)}, // the current directory
        {"fifo.ini", "not a regular file"},
        {"locked.ini", ::geteuid() == 0 ? "" : std::strerror(EACCES)}, // root reads it all the same
    };
    for (const auto& c : cases) EXPECT_EQ(CProfileFile(c.name).WhyUnreadable(), c.why) << '"' << c.name << '"';
}

} // namespace
