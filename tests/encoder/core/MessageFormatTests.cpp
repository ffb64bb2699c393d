// The message formatter: printf results where argument and conversion agree, the conversion written out
// where they do not, and never more than the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "core/MessageFormat.h"

namespace {

// got is formatted when Cases() builds the list, before any test runs; the test only compares it.
struct Case {
    const char* name;
    std::string got;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// A mismatched argument is still used up, so "%d %s" with "x", "y" gives "%d y"; missing arguments
// leave conversions as written, and %n never stores. "%hd" of 70000 wraps to 70000 − 65536 = 4464;
// the bound cuts output, so "%s!" at 10 keeps ten x's and no "!".
std::vector<Case> Cases() {
    const std::string path = "/tmp/a b.wav";
    // A null text pointer for %s prints "(null)".
    const char* nothing = nullptr;
    return {
        {"TextForS", FormatMessageText(255, "Could not read file %s.", path), "Could not read file /tmp/a b.wav."},
        {"ViewForS", FormatMessageText(255, "[%s]", std::string_view("abcdef", 3)), "[abc]"},
        {"NullText", FormatMessageText(255, "%s", nothing), "(null)"},
        {"Integer", FormatMessageText(255, "Encoder error %d occured.", -12), "Encoder error -12 occured."},
        {"UnsignedOfNegative", FormatMessageText(255, "%u", -1), "4294967295"},
        {"ShortOfNegative", FormatMessageText(255, "%u", static_cast<short>(-1)), "4294967295"},
        {"ByteWidened", FormatMessageText(255, "%d", static_cast<std::int8_t>(-3)), "-3"},
        {"HalfWidth", FormatMessageText(255, "%hd", 70000), "4464"},
        {"Hex", FormatMessageText(255, "%04x/%X", 255u, 0xABCDEFu), "00ff/ABCDEF"},
        {"LongLong", FormatMessageText(255, "%lld", 1LL << 40), "1099511627776"},
        {"Char", FormatMessageText(255, "%c%c", 'O', 'K'), "OK"},
        {"Floating", FormatMessageText(255, "%5.2f", 3.14159), " 3.14"},
        {"StarWidth", FormatMessageText(255, "%*d|%-*d|", 4, 7, 3, 1), "   7|1  |"},
        {"Precision", FormatMessageText(255, "%.3s", "abcdef"), "abc"},
        {"LeftAligned", FormatMessageText(255, "%-5s|%5s", "ab", "cd"), "ab   |   cd"},
        {"Percent", FormatMessageText(255, "100%% done"), "100% done"},
        {"TextForD", FormatMessageText(255, "error %d here", "text"), "error %d here"},
        {"IntegerForS", FormatMessageText(255, "file %s.", 42), "file %s."},
        {"FloatingForD", FormatMessageText(255, "%d", 2.5), "%d"},
        {"MismatchStillConsumes", FormatMessageText(255, "%d %s", "x", "y"), "%d y"},
        {"Missing", FormatMessageText(255, "Unable to locate host %s."), "Unable to locate host %s."},
        {"MissingSecond", FormatMessageText(255, "%s and %s", "one"), "one and %s"},
        {"ExtraIgnored", FormatMessageText(255, "Internal error", "a", 1), "Internal error"},
        {"StoreIsNeverDone", FormatMessageText(255, "ab%ncd", 5), "ab%ncd"},
        {"ClassLibraryPlaceholder", FormatMessageText(255, "Please enter no more than %1 characters.", 255),
         "Please enter no more than %1 characters."},
        {"TrailingPercent", FormatMessageText(255, "50%"), "50%"},
        {"StarWithoutInteger", FormatMessageText(255, "%*d", "w", 3), "%*d"},
        {"Bounded", FormatMessageText(10, "%s!", std::string(300, 'x')), std::string(10, 'x')},
        {"BoundedLiteral", FormatMessageText(3, "abcdef"), "abc"},
    };
}

} // namespace

class MessageFormat : public ::testing::TestWithParam<Case> {};

TEST_P(MessageFormat, FormatsAsPrintfOrWritesTheConversionOut) { EXPECT_EQ(GetParam().got, GetParam().expected); }

// Each case's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(Cases, MessageFormat, ::testing::ValuesIn(Cases()),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// Widths and precisions near a billion must still yield exactly 255 characters, and the
// five-second limit fails a formatter that builds the full text first.
TEST(MessageFormatBound, HugeWidthsAndPrecisionsStayWithinTheBound) {
    const auto start = std::chrono::steady_clock::now();
    const std::string wide = FormatMessageText(255, "%999999999d|%.999999999f|%999999999s", 1, 1.0, "x");
    EXPECT_EQ(wide.size(), 255u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// %p accepts only a pointer: an int leaves "%p" as written, while a real address is formatted.
TEST(MessageFormatBound, PointerConversionTakesPointersOnly) {
    int value = 0;
    EXPECT_EQ(FormatMessageText(255, "%p", 5), "%p");
    EXPECT_NE(FormatMessageText(255, "%p", &value), "%p");
}
