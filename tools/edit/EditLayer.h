// The edit layer: compressed audio files named by small handles, with which the join
// and cut tools open files, create new ones, copy header fields and copy time ranges.
// Failures give 0 and leave a code that EditGetLastError returns.
#pragma once

#include <cstdint>

using EditHandle = std::uint16_t;
// Takes the percentage done; a result of 0 asks the copy to stop.
using EditProgress = std::uint16_t (*)(std::uint16_t percent);

inline constexpr std::uint16_t EDITMODE_READ = 0;
inline constexpr std::uint16_t EDITMODE_CREATED = 1; // header not yet written
inline constexpr std::uint16_t EDITMODE_WRITING = 2; // header written, data being copied

inline constexpr std::uint16_t EDITERR_COMPRESSION = 1;
inline constexpr std::uint16_t EDITERR_OPEN = 2;
inline constexpr std::uint16_t EDITERR_NOTCLIP = 3;
inline constexpr std::uint16_t EDITERR_HANDLE = 4;
inline constexpr std::uint16_t EDITERR_MODE = 5;
inline constexpr std::uint16_t EDITERR_INCOMPLETE = 6; // a write or the finish of the destination failed
inline constexpr std::uint16_t EDITERR_OPENINPUT = 7;
inline constexpr std::uint16_t EDITERR_OPENOUTPUT = 8;
inline constexpr std::uint16_t EDITERR_RANGE = 9;
// The source holds less data than its header gives (cut short, or shrunk while read).
inline constexpr std::uint16_t EDITERR_SHORTINPUT = 13;
// The source's data could not be read, or not be put in playing order.
inline constexpr std::uint16_t EDITERR_READINPUT = 14;
// The destination's data would pass what the format's 32-bit data length counts (4 GiB).
inline constexpr std::uint16_t EDITERR_DATALIMIT = 15;

inline constexpr std::uint16_t EDITWARN_START = 10;
inline constexpr std::uint16_t EDITWARN_END = 11;
inline constexpr std::uint16_t EDITWARN_BOTH = 12;

// mode EDITMODE_READ opens an existing file; EDITMODE_CREATED creates one of the compression.
EditHandle EditOpen(const char* path, std::uint16_t mode, std::uint16_t compression);
// As EditOpen with EDITMODE_CREATED, on a new file already open for reading and writing (one that has no
// name yet, or whose name must not be opened again): the handle writes through a duplicate of descriptor,
// which stays the caller's.
EditHandle EditCreateOn(int descriptor, std::uint16_t compression);
std::uint16_t EditClose(EditHandle handle);

std::uint16_t EditSetTitle(EditHandle handle, const char* text);
std::uint16_t EditSetAuthor(EditHandle handle, const char* text);
std::uint16_t EditSetCopyright(EditHandle handle, const char* text);
std::uint16_t EditSetFlags(EditHandle handle, std::uint8_t flags);
std::uint16_t EditGetTitle(EditHandle handle, char* buffer, std::uint16_t size);
std::uint16_t EditGetAuthor(EditHandle handle, char* buffer, std::uint16_t size);
std::uint16_t EditGetCopyright(EditHandle handle, char* buffer, std::uint16_t size);
std::uint16_t EditGetFlags(EditHandle handle, std::uint8_t* flags);

// Times are "[[[days:]hours:]minutes:]seconds[.tenths]"; an end starting with "+" counts from
// the start. Null start: the beginning; null end: the end of the source.
std::uint16_t EditCopyRange(EditHandle destination, EditHandle source, const char* startText, const char* endText,
                            EditProgress progress);

std::uint16_t EditGetCompression(EditHandle handle);
std::uint32_t EditGetDuration(EditHandle handle);
std::uint16_t EditGetLastError();
std::uint16_t EditGetLastWarning();

// Join: create output from the first input (the handle stays open), append further inputs, close.
EditHandle EditPasteFirst(const char* output, const char* input, EditProgress progress);
// The same into a new file already open (as EditCreateOn); what becomes of it after a failure is the caller's.
EditHandle EditPasteFirstInto(int output, const char* input, EditProgress progress);
std::uint16_t EditPasteAppend(EditHandle output, const char* input, EditProgress progress);
std::uint16_t EditPasteClose(EditHandle output);

// Cut: a time range of input into a new output; a created output is removed on failure.
std::uint16_t EditCut(const char* output, const char* input, const char* startText, const char* endText,
                      EditProgress progress);
// The same into a new file already open (as EditCreateOn), which a failure leaves to the caller.
std::uint16_t EditCutInto(int output, const char* input, const char* startText, const char* endText,
                          EditProgress progress);
