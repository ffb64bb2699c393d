/*
 * Maps numeric string identifiers to constant texts held in one static array sorted by identifier.
 * A compile-time check proves the identifiers strictly ascending. That order lets LoadString find
 * an entry by binary search and return null for any identifier that falls between entries or
 * beyond them. StringTableEntries exposes the same array in the same order. Texts are returned
 * exactly as stored: placeholders such as %s are left for callers to fill, and texts with several
 * parts separated by '\n' are not split.
 */
#include "core/StringTable.h"

#include <algorithm>

#include "core/StringIds.h"

namespace {

// Entries must stay in ascending identifier order, with no identifier used twice. A new entry goes
// where its identifier's value falls, not simply at the end, or the static_assert below stops the
// build. Only the numeric values of the identifiers decide the order, not their names or the order
// of their declarations.
constexpr StringEntry kStrings[] = {
    {IDS_ABOUT_FORMAT, "%s%s%s%s\n%s\n%s\n%s\n\nFor the latest information, access:\n%s\n"},
    {IDS_DOC_ENCODER, "Quendel Encoder\n\nEncoder\n\n\nTessel.Document\nTessel Document"},
    {IDS_STOP_BEFORE_CLOSING, "Please stop encoding before closing the encoder."},
    {IDS_CLOCK_PANE, " 99:99 AM "},
    {IDS_ENCODING_TERMINATED, "Encoding process has been terminated "},
    {IDS_LIVE_STREAM, "Live Stream"},
    {IDS_DOC_EVENT_COMPILER, "Quendel Encoder\n\nEvent Compiler\n\n\nTessel.Document\nTessel Document"},
    {IDS_NO_MEMORY, "Insufficient memory to perform operation."},
    {IDS_CHOOSE_SOURCE_FILE, "Choose Source File"},
    {IDS_CHOOSE_SOURCE_FILES, "Choose Source Files"},
    {IDS_CHOOSE_DESTINATION_FILE, "Choose Destination File"},
    {IDS_NO_CODEC_PLUGINS, "Could not find any Quendel Encoder DLLs. "},
    {IDS_ERROR_CAPTION, "Quendel Encoder Error"},
    {IDS_STOP_TIMEOUT_QUESTION,
     "Encoding process is not finished. Loss of audio data is possible if you cancel the encoding process now."},
    {IDS_CHOOSE_FILE_FOR_EDITING, "Choose File For Editing"},
    {IDS_PROMPT_START_ENCODING, "Start encoding process\nStart encoding"},
    {IDS_PROMPT_STOP_ENCODING, "Stop encoding process/drawing audio signal\nStop encoding/drawing"},
    {IDS_WRONG_LENGTH, "The header of the source file reports the wrong length."},
    {IDS_NOT_PCM_WAVE,
     "Cannot open file.  Either the specified source file is damaged \nor it is not a PCM format .WAV file."},
    {IDS_UNSUPPORTED_WIDTH, "The source file uses an unsupported sample width."},
    {IDS_UNSUPPORTED_RATE, "The source file uses an unsupported sampling rate."},
    {IDS_NOT_MONO, "The source file is not monophonic."},
    {IDS_SOURCE_NOT_FOUND, "Could not find source file %s."},
    {IDS_CANNOT_READ_FILE, "Could not read file %s."},
    {IDS_FORMAT_WINDOWS_PCM, "Windows PCM (*.WAV)"},
    {IDS_FORMAT_NEXT_SUN, "Next/Sun (*.AU)"},
    {IDS_NO_DECODER, "Could not retrieve the decoder."},
    {IDS_DECODER_OVERFLOW, "The decoder's buffer has overflowed."},
    {IDS_REPLACE_DESTINATION, "Destination file already exists.\nReplace existing file?"},
    {IDS_CANNOT_WRITE_FILE, "Could not write file %s."},
    {IDS_NO_ENCODER, "Could not retrieve the encoder."},
    {IDS_CANNOT_CREATE_FILE, "Could not create file %s."},
    {IDS_CHANGE_SOURCE_DESCRIPTION, "Do you want to change the description of the source file?"},
    {IDS_CANNOT_REWRITE_FILE, "Could not rewrite file %s."},
    {IDS_NO_LIVE_INPUT_LIBRARY, "Could not load the DLL necessary for live audio data input."},
    {IDS_LIVE_FORMAT_REFUSED, "Input audio device does not support\n format chosen for the Live Stream."},
    {IDS_LIVE_READ_ERROR, "Error reading audio data from the Live Stream."},
    {IDS_LIVE_START_ERROR, "Error starting audio data input."},
    {IDS_INTERNAL_ERROR, "Internal error"},
    {IDS_SERVER_CONNECT_ERROR, "Error connecting to the Quendel Server."},
    {IDS_INVALID_SAMPLING_RATE, "Please enter a valid Sampling Rate."},
    {IDS_ENTER_SERVER_HOST, "Please enter the Host name of the Quendel Server."},
    {IDS_INVALID_SERVER_PORT, "Please enter a valid port number for the Quendel Server."},
    {IDS_ENTER_STREAM_NAME, "Please enter the destination File Name."},
    {IDS_LIVE_NOT_REAL_TIME, "Can not support Live Stream in real-time on this machine."},
    {IDS_STATUS_ENCODING, "Encoding..."},
    {IDS_STATUS_READY_TO_ENCODE, "Ready to encode"},
    {IDS_STATUS_COPYING, "Copying encoded data..."},
    {IDS_STATUS_FINISHED, "Encoding process has finished"},
    {IDS_NO_SERVER_LIBRARY, "Could not find QDCon.DLL required for sending data."},
    {IDS_STATUS_SENDING, "Sending data..."},
    {IDS_FIELD_CLIP_LENGTH, "Clip Length:"},
    {IDS_FIELD_RECORDING_BUFFERS, "Recording Buffers In Use:"},
    {IDS_FIELD_ENCODING_TIME, "Encoding Time:"},
    {IDS_FIELD_SENDING_BUFFERS, "Sending Buffers In Use:"},
    {IDS_DAYS, "days"},
    {IDS_FIELD_CURRENT_POSITION, "Current Position:"},
    {IDS_NO_SOCKETS_LIBRARY, "Winsock DLL could not be found."},
    {IDS_UNKNOWN_HOST, "Unable to locate host %s."},
    {IDS_TRANSMISSION_ERROR, "Error in  audio data transmission."},
    {IDS_INVALID_SOCKET, "Invalid socket."},
    {IDS_STATUS_DEFAULTS_SAVED, "New Default Settings have been saved"},
    {IDS_DESTINATION_EXTENSION, "Destination file should have a .QD extension."},
    {IDS_CHOOSE_OPTIONS, "Please choose one of the following options:"},
    {IDS_REPLACE_EXISTING, "Replace existing file ?"},
    {IDS_NO_ENCODING_TIMER, "Could not create timer for the encoding process."},
    {IDS_FIELD_COMPLETE, "Complete:"},
    {IDS_UNTITLED, "Untitled"},
    {IDS_STATUS_READY, "Ready"},
    {IDS_NOT_QUENDEL_FORMAT, "File %s should have Quendel Format."},
    {IDS_STATUS_DRAWING, "Drawing audio signal..."},
    {IDS_STATUS_DRAWING_TERMINATED, "Drawing audio signal was terminated"},
    {IDS_INVALID_BUFFER_SIZE, "Invalid value for Outgoing Buffer Size. Default value will be assigned."},
    {IDS_STATUS_CONNECTING, "Connecting..."},
    {IDS_INVALID_STREAM_NAME, "Invalid Stream Name."},
    {IDS_SERVER_NOT_RESPONDING, "Server not responding."},
    {IDS_RECONNECT_ERROR, "Error occured while trying to reconect."},
    {IDS_ENCODER_ERROR, "Encoder error %d occured."},
    {IDS_DEFAULTS_NOT_SAVED, "New Default Settings could not be saved."},
    {IDS_PREFERENCES_NOT_SAVED, "The window's preferences could not be saved."},
    {IDS_LINK_OF_ANOTHER_USER, "Will not follow another user's link %s."},
    {IDS_SETTINGS_FILE_TOO_LARGE, "The settings file %s is larger than 1 MiB; its settings are not used."},
    {IDS_SETTINGS_FILE_UNREADABLE, "cannot read settings file %s (%s): every setting takes its default"},
    {IDS_UNSUPPORTED_AU_ENCODING, "Cannot open file.  The source file is an .AU file of %s samples; only 8-bit "
                                  "mu-law and 16-bit linear PCM .AU files can be read."},
    {IDS_DESTINATION_IS_SOURCE, "The destination file %s is the source file.  Only a file in Quendel Format can "
                                "be encoded onto itself."},
    {IDS_PART_KEPT_BESIDE, "The run was stopped: the earlier file stays as it was, and what was coded is in %s."},
    {IDS_CHANGED_DURING_RUN, "Another program changed a file during the run: %s stays as it is now, and what was "
                             "coded is in %s."},
    {IDS_RESULT_NOT_PLACED, "Could not put the new file in the place of %s: what was coded is in %s."},
    {IDS_ENTER_SOURCE_PATH, "Please enter the path to the source file."},
    {IDS_ENTER_DESTINATION_PATH, "Please enter the path to the destination file."},
    {IDS_PROMPT_SHOW_AUDIO_SIGNAL, "Enable/Disable audio signal display"},
    {IDS_PROMPT_ERROR_CORRECTION, "Unable/disable error correction of the current compression ( if supported )"},
    {IDS_PROMPT_CLEAR, "Clear source and destination"},
    {IDS_PROMPT_VIEW_ENCODING, "Swithes to the view for the encoding"},
    {IDS_PROMPT_VIEW_EVENTS, "Switches to the view for events embedding"},
    {IDS_NO_AUDIO_DEVICE, "No audio device available."},
    {IDS_PROMPT_NETWORK_OPTIONS, "Display network configuration options"},
    {IDS_APP_TITLE, "Quendel Encoder"},
    {IDS_IDLE_PROMPT, "\nFor Help, press F1"},
    {IDS_PROMPT_HELP, "Display help for current task or command\nHelp"},
    {IDS_CREATE_DOCUMENT_FAILED, "Failed to create empty document."},
    {IDS_TEXT_TOO_LONG, "Please enter no more than %1 characters."},
    {IDS_NOT_POSITIVE_INTEGER, "Please enter a positive integer."},
};

// Runs at compile time over the whole table and returns false at the first neighbouring pair that
// is not strictly increasing.
constexpr bool Ascending() {
    // Starts at the second entry so that each entry is compared with the one just before it.
    for (std::size_t i = 1; i < std::size(kStrings); ++i) {
        // Using >= rejects duplicates as well as descents: identifiers 7 then 7 fail, and so do 9
        // then 8.
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    }
    // A table of one entry has no pairs to compare and passes.
    return true;
}
// Without this check, the binary search in LoadString could miss an entry that is present or pick
// either of two duplicates, and nothing would report it.
static_assert(Ascending(), "the lookup needs ascending, unique identifiers");

} // namespace

// Returns a pointer into the static table that stays valid for the whole run. Callers must not
// free it and must check it for null.
const char* LoadString(std::uint32_t id) {
    // The end is kept so that the search and the not-found test use the same bound.
    const auto* end = std::end(kStrings);
    // lower_bound yields the first entry whose identifier is not less than id, in logarithmic
    // steps. The comparator takes the entry first and the sought value second, as lower_bound
    // requires.
    const auto* it = std::lower_bound(std::begin(kStrings), end, id,
                                      [](const StringEntry& e, std::uint32_t wanted) { return e.id < wanted; });
    // The found position may hold a larger identifier or be the end. With identifiers 10, 12 and
    // 14, asking for 13 lands on 14 and asking for 15 lands on the end; both give null.
    return it != end && it->id == id ? it->text : nullptr;
}

// A view over the static array itself, with no copy, in the ascending order the static_assert
// enforces.
std::span<const StringEntry> StringTableEntries() { return kStrings; }
