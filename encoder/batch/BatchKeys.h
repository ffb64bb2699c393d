// The keys of a batch settings file: all in section "Default Settings", read in the order of the table,
// each with the default it takes when it is absent.
#pragma once

#include <string>

namespace BatchKey {

inline constexpr char kSection[] = "Default Settings";
inline constexpr char kSourceFile[] = "SourceFile";
inline constexpr char kTitle[] = "Title";
inline constexpr char kAuthor[] = "Author";
inline constexpr char kCopyright[] = "Copyright";
inline constexpr char kCompression[] = "Compression";
inline constexpr char kPlay[] = "Play";
inline constexpr char kSelectiveRecord[] = "SelectiveRecord";
inline constexpr char kVelluto[] = "Velluto";
inline constexpr char kPlayStream[] = "PlayStream";

// The integer keys' defaults.
inline constexpr int kSourceFileDefault = 1; // 0: the live input is the source
inline constexpr int kCompressionDefault = 1;
inline constexpr int kPlayDefault = 0;
inline constexpr int kSelectiveRecordDefault = 0;
inline constexpr int kVellutoDefault = 1;
inline constexpr int kPlayStreamDefault = 1; // 1: the source is played, 2: the decoded output (a batch run has none)
// The longest title, author or copyright a batch run takes, in bytes of UTF-8 text (one less than the form
// takes); of a longer one the run takes the first kTextLimit bytes, cut back to whole characters, and says so.
inline constexpr unsigned kTextLimit = 254;
// The text keys are read through a buffer that holds one byte more than the limit, so that a longer text shows.
inline constexpr unsigned kTextBufferSize = kTextLimit + 2;

} // namespace BatchKey

// The keys with their kinds, defaults and effects, one line each: the part of `encoder --help` that
// describes the settings file.
std::string DescribeBatchKeys();
