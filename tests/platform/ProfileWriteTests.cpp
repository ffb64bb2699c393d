// Writing a key of a private-profile file: the text the file holds afterwards, which the reader answers
// with the value written, and the names and values no line can hold.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "TempDir.h"
#include "plat/profile.h"

using namespace plat;

namespace {

// The "(absent)" default lets a missing key be told apart from an empty value.
std::string Read(const char* section, const char* key, const std::string& path) {
    char buffer[300];
    GetPrivateProfileString(section, key, "(absent)", buffer, sizeof buffer, path.c_str());
    return buffer;
}

TEST(ProfileWrite, TheKeyLineGoesWhereTheReaderLooksAndTheRestStaysAsItWas) {
    const std::string bom = "\xEF\xBB\xBF";
    // The file starts with a byte order mark; the write must keep it and still find the section
    // after it.
    const std::string markedFile = bom + "[S]\na=1\n";
    // A new key goes just after its section's last key, before any blank or comment lines, and
    // only in the section's first block. An existing key is changed in the block where it is
    // found. A header missing its ']' still ends the section before it. Values with blanks at
    // their ends, or with quotes at both ends, are written inside quotes. A Latin-1 line is
    // rewritten as UTF-8.
    const struct {
        const char* what;
        const char* before; // null: no file
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"a missing file", nullptr, "S", "k", "v", "[S]\nk=v\n"},
        {"an empty file", "", "S", "k", "v", "[S]\nk=v\n"},
        {"a value replaced", "[S]\nk=old\nj=2\n", "S", "k", "new", "[S]\nk=new\nj=2\n"},
        {"names without regard to case", "[ s ]\n  K = old \n", "S", "k", "new", "[ s ]\nk=new\n"},
        {"an empty value", "[S]\nk=old\n", "S", "k", "", "[S]\nk=\n"},
        {"a new key after the section's last key", "[S]\na=1\n\n; T next\n[T]\nb=2\n", "S", "c", "3",
         "[S]\na=1\nc=3\n\n; T next\n[T]\nb=2\n"},
        {"a new key in a section without keys", "[S]", "S", "a", "1", "[S]\na=1\n"},
        {"a new section after a last line without its end", "[S]\na=1", "T", "b", "2", "[S]\na=1\n[T]\nb=2\n"},
        {"a key in a later block of its section", "[S]\na=1\n[T]\n[S]\nb=2\n", "S", "b", "3",
         "[S]\na=1\n[T]\n[S]\nb=3\n"},
        {"a new key in the section's first block", "[S]\na=1\n[T]\n[S]\nb=2\n", "S", "c", "3",
         "[S]\na=1\nc=3\n[T]\n[S]\nb=2\n"},
        {"a key of another section left alone", "[T]\nk=1\n", "S", "k", "2", "[T]\nk=1\n[S]\nk=2\n"},
        {"a header without ']' ends its section", "[S]\na=1\n[S\nk=1\n", "S", "k", "2", "[S]\na=1\nk=2\n[S\nk=1\n"},
        {"line ends of the file kept", "[S]\r\na=1\r\nb=2\r\n", "S", "a", "9", "[S]\r\na=9\r\nb=2\r\n"},
        {"new lines end as the file's do", "[S]\r\na=1\r\n", "T", "b", "2", "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        {"a byte order mark kept", markedFile.c_str(), "S", "a", "2", bom + "[S]\na=2\n"},
        {"blanks at the value's ends kept in quotes", "", "S", "k", " padded\t", "[S]\nk=\" padded\t\"\n"},
        {"a quoted value keeps its quotes", "", "S", "k", "'q'", "[S]\nk=\"'q'\"\n"},
        {"a lone quote needs none", "", "S", "k", "\"", "[S]\nk=\"\n"},
        {"an empty key", "", "S", "", "v", "[S]\n=v\n"},
        {"a comment's key is no key", "[S]\n;k=1\n", "S", "k", "2", "[S]\nk=2\n;k=1\n"},
        {"a key on a Latin-1 line", "[S]\nk\xE9=caf\xE9\n", "S", "k\xC3\xA9", "th\xC3\xA9",
         "[S]\nk\xC3\xA9=th\xC3\xA9\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A null "before" means no file is created, and the path is only named.
        const std::string path = c.before ? dir.WriteText("s.ini", c.before) : dir.File("s.ini");
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str())) << std::strerror(errno);
        // The whole text of the file must match, so every line the write did not change stays byte
        // for byte.
        EXPECT_EQ(ReadFileText(path), c.after);
        EXPECT_EQ(Read(c.section, c.key, path), c.value);
        // The directory must hold only s.ini after the write.
        EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"s.ini"}) << "a temporary file stayed";
    }
}

// A line the reader would read as something else is not written.
TEST(ProfileWrite, NamesAndValuesThatNoLineCanHoldAreRefused) {
    // Each case must fail with errno set to EINVAL and leave the file as it was.
    const struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"a null section", nullptr, "k", "v"},
        {"a null key", "S", nullptr, "v"},
        {"a null value", "S", "k", nullptr},
        {"a line end in the value", "S", "k", "one\ntwo"},
        {"a carriage return in the key", "S", "k\r", "v"},
        {"a line end in the section", "S\n[T", "k", "v"},
        {"']' in the section", "S]x", "k", "v"},
        {"blanks around the section", " S", "k", "v"},
        {"'=' in the key", "S", "k=j", "v"},
        {"blanks around the key", "S", "k ", "v"},
        {"a key that starts a comment", "S", ";k", "v"},
        {"a key that starts a section", "S", "[k", "v"},
        {"a value that is no UTF-8", "S", "k", "caf\xE9"},
        {"a section that is no UTF-8", "\xE9t\xE9", "k", "v"},
    };
    TempDir dir;
    const std::string path = dir.WriteText("s.ini", "[S]\nk=1\n");
    for (const auto& c : cases) {
        // errno is cleared first, so the EINVAL checked below can only come from this call.
        errno = 0;
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, path.c_str())) << c.what;
        EXPECT_EQ(errno, EINVAL) << c.what;
    }
    // A null or empty file name is refused too; errno is not checked for these.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", nullptr));
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", ""));
    // None of the refused calls changed the file or left a file beside it.
    EXPECT_EQ(ReadFileText(path), "[S]\nk=1\n");
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"s.ini"});
}

// Only the file's bound limits a line: a value of more than 64 KiB goes in, and reads back whole.
TEST(ProfileWrite, AValueOfAnyLengthIsWrittenAndReadBackWhole) {
    TempDir dir;
    const std::string path = dir.File("s.ini");
    const std::string value(100 * 1024, 'v');
    ASSERT_TRUE(WritePrivateProfileString("S", "k", value.c_str(), path.c_str())) << std::strerror(errno);
    // The buffer has one byte more than the value, for the terminator, so nothing should be cut.
    std::string read(value.size() + 1, '\0');
    // GetString returns the number of characters copied, the terminator left out.
    EXPECT_EQ(CPrivateProfile(path.c_str()).GetString("S", "k", "", read.data(), static_cast<DWORD>(read.size())),
              value.size());
    // Comparing through c_str stops at the first zero byte, so the value must have been copied in
    // full.
    EXPECT_EQ(read.c_str(), value);
}

// The reader refuses a file larger than kLargestProfileFile whole: a write that would make one keeps the file.
TEST(ProfileWrite, AWriteThatWouldMakeTheFileTooLargeToReadIsRefused) {
    TempDir dir;
    // Each filler line is a comment, so it adds bytes without adding keys.
    const std::string filler = "; " + std::string(1000, 'x') + "\n";
    std::string text = "[S]\nk=1\n";
    while (text.size() + filler.size() <= kLargestProfileFile) text += filler;
    // Newlines pad the text to exactly kLargestProfileFile, so the file is the largest one the
    // reader still accepts.
    text.append(kLargestProfileFile - text.size(), '\n');
    const std::string path = dir.WriteText("s.ini", text);
    errno = 0;
    // Changing "1" to "22" adds one byte, which would make the file one byte over the limit.
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "22", path.c_str()));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(ReadFileText(path), text);
    EXPECT_EQ(Read("S", "k", path), "1");
    // "2" is as long as "1", so the size stays at the limit and the write is accepted.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "2", path.c_str())) << std::strerror(errno);
    EXPECT_EQ(Read("S", "k", path), "2");
    EXPECT_EQ(EntryNames(dir.Path()), std::vector<std::string>{"s.ini"});
}

} // namespace
