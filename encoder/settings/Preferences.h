// The encoder's preferences: index, value name, kind, the buffer size its reader passes and its default.
#pragma once

#include <span>

namespace Pref {
inline constexpr int DefDirectory = 1;
inline constexpr int Extension = 2;
inline constexpr int Maximize = 3;
inline constexpr int X = 4;
inline constexpr int Y = 5;
inline constexpr int Width = 6;
inline constexpr int Height = 7;
inline constexpr int DisableDecoder = 8;
inline constexpr int ErrorCorrection = 9;
inline constexpr int ShowToolBar = 10;
inline constexpr int ShowStatusBar = 11;
inline constexpr int TimeOut = 12;
inline constexpr int SampleRateIndex = 13;
inline constexpr int FormatIndex = 14;
inline constexpr int BitsPerSample = 15;
inline constexpr int SourceFile = 16;
inline constexpr int Host = 17;
inline constexpr int Port = 18;
inline constexpr int Password = 19;
inline constexpr int Title = 20;
inline constexpr int Author = 21;
inline constexpr int Copyright = 22;
inline constexpr int Compression = 23;
inline constexpr int Play = 24;
inline constexpr int PlayStream = 25;
inline constexpr int DestinationFile = 26;
inline constexpr int AllowSaveAs = 27;
inline constexpr int AllowVellu = 28;
inline constexpr int OutQuendelFormat = 29;
inline constexpr int NetOutBufferSize = 30;
inline constexpr int First = 1;
inline constexpr int Last = 30;
} // namespace Pref

enum class PreferenceKind {
    Placeholder, // index 0, never used
    Text,
    Int,
    Reserved, // a name no code reads or writes
};

struct PreferenceInfo {
    int index;
    const char* valueName; // at most 39 characters
    PreferenceKind kind;
    int readSize;            // the reader's buffer size; 0 when nothing reads it
    int defaultInt;          // for Int preferences (and "TimeOut", read as text holding a number)
    const char* defaultText; // for Text preferences; null when the reader keeps what it has
};

// Indexes 0 to 30, in order.
std::span<const PreferenceInfo> PreferenceTable();
// Null outside 1 to 30.
const PreferenceInfo* FindPreference(int index);
