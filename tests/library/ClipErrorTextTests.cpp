/*
 * Checks that every listed ClipError code has a non-empty text of its own, distinct from the text
 * given to unknown codes, and that several numbers outside the list fall back to that text.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "qdclip/ClipError.h"

TEST(ClipErrorText, EveryCodeHasATextOfItsOwn) {
    // Code 1 serves as the sample unknown code.
    const std::string unknown = ClipErrorText(1);
    EXPECT_FALSE(unknown.empty());
    std::set<std::string> texts;
    for (const ClipError code :
         {CLIPERR_NONE, CLIPERR_NOMEMORY, CLIPERR_UNSUPPORTED, CLIPERR_IO, CLIPERR_BADVERSION, CLIPERR_BADREVISION,
          CLIPERR_OPEN, CLIPERR_NOCHUNK, CLIPERR_NOINTERLEAVER, CLIPERR_END}) {
        const std::string text = ClipErrorText(code);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, unknown) << code;
        EXPECT_TRUE(texts.insert(text).second) << code << " shares its text";
    }
    // Each of these numbers must map to the same text as code 1.
    for (const int code : {10, 15, 18, 0xFFFE}) EXPECT_EQ(ClipErrorText(static_cast<ClipError>(code)), unknown);
}
