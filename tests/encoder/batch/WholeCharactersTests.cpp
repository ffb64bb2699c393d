// A text cut to a number of bytes ends between two characters.
#include <gtest/gtest.h>

#include <string>

#include "batch/WholeCharacters.h"

namespace {

// Each row gives a text, a byte limit and the expected byte length, and the length never ends
// inside a UTF-8 sequence: "abcd\xC3\xBC" at 5 stops at 4, because byte 5 opens a two-byte
// character whose second byte lies past the limit.
TEST(WholeCharacters, ACharacterTheLimitFallsInIsLeftOutWhole) {
    const std::string euro = "\xE2\x82\xAC";     // three bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // four bytes
    // limit and length are both counts of bytes, not characters.
    const struct {
        const char* what;
        std::string text;
        std::size_t limit;
        std::size_t length;
    } cases[] = {
        {"a shorter text whole", "abc", 5, 3},
        {"a text of the limit whole", "abcde", 5, 5},
        {"ASCII at the limit", "abcdef", 5, 5},
        {"after a whole two-byte character",
         "abc\xC3\xBC"
         "d",
         5, 5},
        {"in a two-byte character", "abcd\xC3\xBC", 5, 4},
        {"after the first byte of three", "ab" + euro + euro, 3, 2},
        {"after the second byte of three", "a" + euro + "b", 3, 1},
        {"after a whole three-byte character", euro + euro, 3, 3},
        {"in a four-byte character", "x" + clef, 4, 1},
        {"after a whole four-byte character", clef + "x", 4, 4},
        {"a stray continuation byte counts as one", "ab\x80\x80\x80\x80", 4, 4},
        {"a byte that starts nothing counts as one", "ab\xFF\xFF", 3, 3},
        {"a lead byte without its rest is left out",
         "ab\xE2"
         "cd",
         3, 2},
        {"a limit of nothing", euro, 0, 0},
    };
    // The row's label is streamed into any failure, so a failing row is named and not just
    // counted.
    for (const auto& c : cases) EXPECT_EQ(WholeCharactersWithin(c.text, c.limit), c.length) << c.what;
}

} // namespace
