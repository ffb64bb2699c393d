/*
 * Tests CopyBoundedString, which copies text into a buffer of a given size, and how a long title
 * is cut in a serialized clip header. Each test sets its locale through InLocale, which puts back
 * the "C" locale when it goes out of scope, and the UTF-8 tests skip when the system has no
 * C.UTF-8 locale. The checks cover the terminator, the bytes past the size, a null source, sizes 0
 * and 1, and cuts that would split a multibyte character.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>

#include "DbcsQuery.h"
#include "qdclip/BoundedString.h"
#include "qdclip/ClipFile3.h"

namespace {

// Runs the body in a locale and restores the "C" locale afterwards.
class InLocale {
public:
    // ForgetDbcsAnswer runs after each locale change, on entry and again after "C" is restored, so
    // no test sees an answer obtained under another locale.
    explicit InLocale(const char* name) : m_ok(std::setlocale(LC_ALL, name) != nullptr) { ForgetDbcsAnswer(); }
    ~InLocale() {
        std::setlocale(LC_ALL, "C");
        ForgetDbcsAnswer();
    }
    bool Ok() const { return m_ok; }

private:
    bool m_ok;
};

} // namespace

TEST(BoundedString, CopiesAtMostSizeMinusOneAndZeroFills) {
    InLocale c("C");
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Size 5 leaves room for four characters and the terminator at index 4, and index 5 must still
    // hold 'x', so nothing is written past the size.
    CopyBoundedString(buffer, "hello", 5);
    EXPECT_STREQ(buffer, "hell");
    EXPECT_EQ(buffer[5], 'x');
    // A null source is expected to zero all eight bytes, not just the first.
    CopyBoundedString(buffer, nullptr, 8);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));
    std::memset(buffer, 'x', sizeof buffer);
    // Size 0 must leave every byte untouched; size 1 then holds only the terminator.
    CopyBoundedString(buffer, "hello", 0);
    EXPECT_EQ(std::string(buffer, 8), std::string(8, 'x'));
    CopyBoundedString(buffer, "hello", 1);
    EXPECT_EQ(buffer[0], '\0');
}

TEST(BoundedString, NoIncompleteUtf8SequenceIsLeftAtTheEnd) {
    InLocale utf8("C.UTF-8");
    if (!utf8.Ok()) GTEST_SKIP() << "no C.UTF-8 locale";
    ASSERT_TRUE(IsDbcsSystem());
    struct Case {
        const char* text;
        std::uint16_t size;
        const char* expected;
    } cases[] = {
        {"abc\xC3\xA9", 5, "abc"},   // two-byte character cut after its first byte
        {"ab\xE2\x82\xAC", 5, "ab"}, // three-byte character cut after two bytes
        {"ab\xE2\x82\xAC", 6, "ab\xE2\x82\xAC"},
        {"\xF0\x9F\x8E\xB5x", 4, ""}, // four-byte character cut after three bytes
    };
    for (const Case& c : cases) {
        char buffer[16];
        // With size 5, four bytes fit: "abc" and the lead byte 0xC3, whose continuation byte does
        // not fit, so the lead byte is dropped and "abc" remains.
        CopyBoundedString(buffer, c.text, c.size);
        EXPECT_STREQ(buffer, c.expected) << c.text << " size " << c.size;
    }
    EXPECT_TRUE(IsDbcsLeadByte(0xC3));
    EXPECT_FALSE(IsDbcsLeadByte('a'));
}

TEST(BoundedString, ALongTitleIsCutOnACharacterBoundaryInAMultibyteLocale) {
    InLocale utf8("C.UTF-8");
    if (!utf8.Ok()) GTEST_SKIP() << "no C.UTF-8 locale";
    std::string title;
    for (int i = 0; i < 200; ++i) title += "\xC3\xA9";
    CClipFile3 header;
    header.SetTitle(title.c_str());
    std::uint16_t length = 0;
    std::unique_ptr<std::uint8_t[]> block(header.SerializeHeader(length, 0));
    ASSERT_TRUE(block);
    // 200 two-byte characters make 400 bytes; a count byte holds at most 255, which would split a
    // character, so 254 bytes (127 characters) are kept, and the block length is 24 plus those
    // 254.
    EXPECT_EQ(block[18], 254); // 127 whole characters
    EXPECT_EQ(length, 24 + 254);
}
