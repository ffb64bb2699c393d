/*
 * Tests reading of private-profile files through GetPrivateProfileString, GetPrivateProfileInt and
 * CPrivateProfile. The fixture writes kIni into a temporary directory and keeps its path in a
 * member. Text reads one value with a chosen buffer size and can report the count returned. The
 * cases cover section and key names matched without regard to case, with their blanks trimmed,
 * quotes stripped and defaults used. They also cover missing or special files, lines of any
 * length, lines in Latin-1, and the file-size limit that stops a file from being read.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "FifoWait.h"
#include "TempDir.h"
#include "plat/profile.h"

using namespace plat;

namespace {

// "[Other]" holds a Title that must not answer for "Default Settings". The second "[Default
// Settings]" header continues the same section, and "[ ]" is a section with an empty name, looked
// up as "".
const char kIni[] = "; batch settings\n"
                    "[Other]\n"
                    "Title=wrong section\n"
                    "[ default settings ]\r\n"
                    "  title =  A title with blanks   \r\n"
                    "Author=\"Quoted Author\"\n"
                    "Copyright='single'\n"
                    "Compression=12abc\n"
                    "Play=-3\n"
                    "Velluto=\n"
                    "PlayStream=x7\n"
                    "SourceFile= 0\n"
                    "NoEquals\n"
                    "[Default Settings]\n"
                    "Extra=second block of the same section\n"
                    "[ ]\n"
                    " =nameless\n";

class ProfileTest : public ::testing::Test {
protected:
    // The 300-byte buffer is larger than any size passed in, so size alone limits what is written.
    // That lets the tests check truncation.
    std::string Text(const char* section, const char* key, const char* def, DWORD size = 255, DWORD* count = nullptr) {
        char buffer[300];
        const DWORD n = GetPrivateProfileString(section, key, def, buffer, size, path.c_str());
        if (count) *count = n;
        return buffer;
    }
    TempDir dir;
    std::string path = dir.WriteText("batch.ini", kIni);
};

TEST_F(ProfileTest, StringsBySectionAndKeyWithoutRegardToCase) {
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        std::string expected;
    };
    const Case cases[] = {
        {"Default Settings", "Title", "", "A title with blanks"},
        {"DEFAULT SETTINGS", "AUTHOR", "", "Quoted Author"},
        {"Default Settings", "Copyright", "", "single"},
        {"Default Settings", "Velluto", "def", ""}, // present but empty
        {"Default Settings", "Missing", "fallback  ", "fallback"},
        {"Default Settings", "Missing", nullptr, ""},
        {"No Such Section", "Title", "d", "d"},
        {"Default Settings", "Extra", "", "second block of the same section"},
        {"Other", "Title", "", "wrong section"},
        {"", "", "d", "nameless"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(c.section, c.key, c.def), c.expected) << c.key;
    DWORD n = 0;
    // A 6-byte buffer holds 5 characters plus the terminator, and the count returned leaves the
    // terminator out.
    EXPECT_EQ(Text("Default Settings", "Title", "", 6, &n), "A tit");
    EXPECT_EQ(n, 5u);
}

TEST_F(ProfileTest, IntegersTakeTheLeadingNumberOrTheDefault) {
    struct Case {
        const char* key;
        int def;
        int expected;
    };
    const Case cases[] = {
        {"Compression", 1, 12}, {"Play", 0, -3},      {"Velluto", 1, 1},
        {"PlayStream", 1, 0},   {"SourceFile", 1, 0}, {"Missing", 42, 42},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<int>(GetPrivateProfileInt("Default Settings", c.key, c.def, path.c_str())), c.expected)
            << c.key;
    }
}

TEST_F(ProfileTest, MissingOrUnreadableFilesGiveDefaults) {
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("Default Settings", "Title", "d", buffer, sizeof buffer,
                                      dir.File("none.ini").c_str()),
              1u);
    EXPECT_STREQ(buffer, "d");
    // A directory in place of the file, as an empty settings name gives.
    EXPECT_EQ(GetPrivateProfileInt("Default Settings", "Compression", 1, (dir.Path() + "/").c_str()), 1u);
    EXPECT_EQ(GetPrivateProfileInt("Default Settings", "Compression", 1, ""), 1u);
}

// A FIFO or a device in the file's place would wait for a writer, or never end: only regular files are read.
TEST_F(ProfileTest, AFifoInTheFilesPlaceGivesDefaultsWithoutWaiting) {
    const std::string fifo = dir.File("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both look-ups run inside one call beside the FIFO, so a wait in either would leave the
    // optional empty.
    const auto read = CallBesideFifo(fifo, [&] {
        char title[16];
        GetPrivateProfileString("Default Settings", "Title", "d", title, sizeof title, fifo.c_str());
        return std::pair(std::string(title), GetPrivateProfileInt("Default Settings", "Compression", 5, fifo.c_str()));
    });
    ASSERT_TRUE(read.has_value()) << "the lookup waited on the FIFO";
    EXPECT_EQ(*read, std::pair(std::string("d"), 5u));
    // A character device counts as not a regular file, so it gives the default and is not read.
    EXPECT_EQ(GetPrivateProfileInt("Default Settings", "Compression", 5, "/dev/zero"), 5u);
}

// The file's bound is the only one: a line of any length is read, cut to the buffer like any other.
TEST_F(ProfileTest, LinesOfAnyLengthAreRead) {
    const std::size_t length = 64 * 1024;
    path = dir.WriteText("long.ini", "[Default Settings]\nTitle=" + std::string(length, 't') +
                                         "\nAuthor=" + std::string(3 * length, 'a') +
                                         "\nCopyright=after\nPlay=" + std::string(length, '0') + "7\n");
    DWORD n = 0;
    // A 255-byte buffer takes 254 characters and the terminator.
    EXPECT_EQ(Text("Default Settings", "Title", "d", 255, &n), std::string(254, 't'));
    EXPECT_EQ(n, 254u);
    EXPECT_EQ(Text("Default Settings", "Author", "d", 3), "aa");
    EXPECT_EQ(Text("Default Settings", "Copyright", "d"), "after");
    // The Play value is 65536 zeros followed by 7, so the leading number is 7.
    EXPECT_EQ(GetPrivateProfileInt("Default Settings", "Play", 1, path.c_str()), 7u);
}

// Windows' own files are Latin-1: a line that is no valid UTF-8 is read as Latin-1, its value copied as UTF-8,
// its names matched as such; a line of valid UTF-8 beside it stays as it is.
TEST_F(ProfileTest, ALineThatIsNoUtf8IsReadAsLatin1) {
    const struct {
        const char* what;
        std::string line;
        // When a line is read as Latin-1, every byte from 0x80 up becomes two UTF-8 bytes. For
        // example, the two bytes of "a character cut short" become four. The last valid 4-byte
        // character stays as it is.
        std::string value; // of key k in section S, in UTF-8
    } cases[] = {
        {"UTF-8", "k=caf\xC3\xA9", "caf\xC3\xA9"},
        {"Latin-1", "k=caf\xE9", "caf\xC3\xA9"},
        {"Latin-1 in quotes", "k=\"\xA9 \xFF\"", "\xC2\xA9 \xC3\xBF"},
        {"UTF-8 and a stray byte", "k=\xC3\xA9\xE9", "\xC3\x83\xC2\xA9\xC3\xA9"},
        {"a character cut short", "k=\xE2\x82", "\xC3\xA2\xC2\x82"},
        {"a long form", "k=\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"a surrogate", "k=\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        {"past U+10FFFF", "k=\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},
        {"the last character", "k=\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        // The fixture's Text reads whatever path holds, so each case rewrites the file and points
        // path at it.
        path = dir.WriteText("charset.ini", "[S]\n" + c.line + "\n");
        EXPECT_EQ(Text("S", "k", "(absent)"), c.value) << c.what;
    }
    // The header and the first key line are read as Latin-1, while the "Note" line is valid UTF-8
    // and is kept as written. The key is then found with an upper-case letter, so matching without
    // regard to case also applies to converted names.
    path = dir.WriteText("charset.ini", "[R\xE9glages]\n\xC9t\xE9=\xE9t\xE9\nNote=d\xC3\xA9j\xC3\xA0\n");
    EXPECT_EQ(Text("R\xC3\xA9glages", "\xC3\x89T\xC3\xA9", "(absent)"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(Text("R\xC3\xA9glages", "Note", "(absent)"), "d\xC3\xA9j\xC3\xA0");
    // The buffer takes bytes of the UTF-8 text.
    EXPECT_EQ(Text("R\xC3\xA9glages", "\xC3\x89T\xC3\xA9", "(absent)", 4), "\xC3\xA9t");
}

// A file larger than any settings file would be holds no settings: it is not read at all, however large.
TEST_F(ProfileTest, AFileOverOneMebibyteIsNotRead) {
    const std::string head = "[Default Settings]\nTitle=Found\n";
    const struct {
        const char* what;
        std::uint64_t size;
        bool read;
    } cases[] = {
        {"1 MiB", kLargestProfileFile, true},
        {"1 MiB and a byte", kLargestProfileFile + 1, false},
        {"2 MiB", 2 * kLargestProfileFile, false},
        {"20 GiB, sparse", std::uint64_t{20} << 30, false},
    };
    for (const auto& c : cases) {
        path = dir.WriteText("big.ini", head);
        // truncate extends the file with zero bytes up to the exact size wanted, so even 20 GiB
        // costs almost nothing on disk.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.size)), 0) << c.what;
        const CPrivateProfile profile(path.c_str());
        // The limit includes its own value: a file of exactly kLargestProfileFile is read, and one
        // byte more gives kTooLarge.
        EXPECT_EQ(profile.GetState(), c.read ? CPrivateProfile::State::kRead : CPrivateProfile::State::kTooLarge)
            << c.what;
        char title[16];
        profile.GetString("Default Settings", "Title", "d", title, sizeof title);
        EXPECT_STREQ(title, c.read ? "Found" : "d") << c.what;
        EXPECT_EQ(Text("Default Settings", "Title", "d"), c.read ? "Found" : "d") << c.what;
    }
    // A missing file has its own state, kAbsent.
    EXPECT_EQ(CPrivateProfile(dir.File("none.ini").c_str()).GetState(), CPrivateProfile::State::kAbsent);
}

} // namespace
