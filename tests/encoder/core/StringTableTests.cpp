// The string table: lookups, and the conversions each message carries for the arguments its callers pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/MessageFormat.h"
#include "core/StringIds.h"
#include "core/StringTable.h"

TEST(StringTable, UnknownIdentifiersHaveNoText) {
    for (std::uint32_t id : {0u, 2u, 131u, 1003u, 1006u, 1070u, 65535u}) EXPECT_EQ(LoadString(id), nullptr) << id;
}

TEST(StringTable, TextsKeepTheirBlanksAndLineBreaks) {
    EXPECT_STREQ(LoadString(IDS_ENCODING_TERMINATED), "Encoding process has been terminated ");
    EXPECT_STREQ(LoadString(IDS_NO_CODEC_PLUGINS), "Could not find any Quendel Encoder DLLs. ");
    EXPECT_STREQ(LoadString(IDS_TRANSMISSION_ERROR), "Error in  audio data transmission.");
    EXPECT_STREQ(LoadString(IDS_NOT_PCM_WAVE), "Cannot open file.  Either the specified source file is damaged \n"
                                               "or it is not a PCM format .WAV file.");
    EXPECT_STREQ(LoadString(IDS_IDLE_PROMPT), "\nFor Help, press F1");
}

// Messages shown with a path, a host or an AU file's encoding take exactly one text; 1113 one number; 1124 a
// path and the reason; 1140 and 1141 the file and where the result is; every other message none, so that arguments meant for one message can never land in
// another.
TEST(StringTable, EachMessageTakesTheArgumentsItsCallersPass) {
    const std::uint32_t withText[] = {IDS_SOURCE_NOT_FOUND,   IDS_CANNOT_READ_FILE,        IDS_CANNOT_WRITE_FILE,
                                      IDS_CANNOT_CREATE_FILE, IDS_CANNOT_REWRITE_FILE,     IDS_UNKNOWN_HOST,
                                      IDS_NOT_QUENDEL_FORMAT, IDS_LINK_OF_ANOTHER_USER,    IDS_SETTINGS_FILE_TOO_LARGE,
                                      IDS_PART_KEPT_BESIDE,   IDS_UNSUPPORTED_AU_ENCODING, IDS_DESTINATION_IS_SOURCE};
    for (std::uint32_t id : withText) {
        const std::string text = FormatMessageText(1000, LoadString(id), "PATH");
        EXPECT_NE(text.find("PATH"), std::string::npos) << id;
        EXPECT_EQ(text.find('%'), std::string::npos) << id;
    }
    EXPECT_EQ(FormatMessageText(1000, LoadString(IDS_ENCODER_ERROR), 11), "Encoder error 11 occured.");
    EXPECT_EQ(FormatMessageText(1000, LoadString(IDS_SETTINGS_FILE_UNREADABLE), "/a.ini", "Permission denied"),
              "cannot read settings file /a.ini (Permission denied): every setting takes its default");
    for (const std::uint32_t id : {IDS_CHANGED_DURING_RUN, IDS_RESULT_NOT_PLACED}) {
        const std::string text = FormatMessageText(1000, LoadString(id), "FILE", "KEPT");
        EXPECT_LT(text.find("FILE"), text.find("KEPT")) << id;
        EXPECT_EQ(text.find('%'), std::string::npos) << id;
    }
    for (const StringEntry& entry : StringTableEntries()) {
        const std::string text = entry.text;
        const bool takesArguments = text.find('%') != std::string::npos;
        const bool expected = entry.id == IDS_ABOUT_FORMAT || entry.id == IDS_ENCODER_ERROR ||
                              entry.id == IDS_TEXT_TOO_LONG || entry.id == IDS_SETTINGS_FILE_UNREADABLE ||
                              entry.id == IDS_CHANGED_DURING_RUN || entry.id == IDS_RESULT_NOT_PLACED ||
                              std::find(std::begin(withText), std::end(withText), entry.id) != std::end(withText);
        EXPECT_EQ(takesArguments, expected) << entry.id;
    }
}
