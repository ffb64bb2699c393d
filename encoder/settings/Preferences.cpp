/*
 * Keeps one description per preference in an array whose position equals the preference's index,
 * so a lookup by index is a plain array access. Position 0 holds a placeholder, and a compile-time
 * check stops the build when a row is out of place or the array does not end at Pref::Last.
 */
#include "settings/Preferences.h"

namespace {

using K = PreferenceKind;

// Rows must stay in index order with no gaps, so a new preference needs a new Pref constant, a
// raised Pref::Last and a row appended here. TimeOut is read as text but keeps its default of 3000
// in the integer column.
constexpr PreferenceInfo kPreferences[] = {
    {0, "Not an entry", K::Placeholder, 0, 0, nullptr},
    {Pref::DefDirectory, "DefDirectory", K::Text, 261, 0, nullptr},
    {Pref::Extension, "Extension", K::Text, 5, 0, "WAV"},
    {Pref::Maximize, "Maximize", K::Int, 16, 0, nullptr},
    {Pref::X, "X", K::Int, 16, 0, nullptr},
    {Pref::Y, "Y", K::Int, 16, 0, nullptr},
    {Pref::Width, "Width", K::Int, 16, -1, nullptr},
    {Pref::Height, "Height", K::Int, 16, -1, nullptr},
    {Pref::DisableDecoder, "DisableDecoder", K::Int, 16, 0, nullptr},
    {Pref::ErrorCorrection, "ErrorCorrection", K::Int, 0, 0, nullptr},
    {Pref::ShowToolBar, "ShowToolBar", K::Int, 16, 1, nullptr},
    {Pref::ShowStatusBar, "ShowStatusBar", K::Int, 16, 1, nullptr},
    {Pref::TimeOut, "TimeOut", K::Text, 9, 3000, nullptr},
    {Pref::SampleRateIndex, "SampleRateIndex", K::Int, 16, 0, nullptr},
    {Pref::FormatIndex, "FormatIndex", K::Int, 16, 0, nullptr},
    {Pref::BitsPerSample, "BitsPerSample", K::Int, 16, 8, nullptr},
    {Pref::SourceFile, "SourceFile", K::Int, 16, 1, nullptr},
    {Pref::Host, "Host", K::Text, 255, 0, ""},
    {Pref::Port, "Port", K::Int, 16, 1080, nullptr},
    {Pref::Password, "Password", K::Text, 255, 0, ""},
    {Pref::Title, "Title", K::Text, 255, 0, ""},
    {Pref::Author, "Author", K::Text, 255, 0, ""},
    {Pref::Copyright, "Copyright", K::Text, 255, 0, ""},
    {Pref::Compression, "Compression", K::Int, 16, 2, nullptr},
    {Pref::Play, "Play", K::Int, 16, 0, nullptr},
    {Pref::PlayStream, "PlayStream", K::Int, 16, 1, nullptr},
    {Pref::DestinationFile, "DestinationFile", K::Int, 0, 0, nullptr},
    {Pref::AllowSaveAs, "AllowSaveAs", K::Int, 16, 0, nullptr},
    {Pref::AllowVellu, "AllowVellu", K::Int, 16, 1, nullptr},
    {Pref::OutQuendelFormat, "OutQuendelFormat", K::Reserved, 0, 0, nullptr},
    {Pref::NetOutBufferSize, "NetOutBufferSize", K::Int, 16, 64, nullptr},
};

// Runs at compile time: each row must carry its own position, and the row count must be Last + 1,
// which is 31 while Last is 30.
constexpr bool InIndexOrder() {
    for (int i = 0; i < static_cast<int>(std::size(kPreferences)); ++i) {
        if (kPreferences[i].index != i) return false;
    }
    return std::size(kPreferences) == Pref::Last + 1;
}
static_assert(InIndexOrder());

} // namespace

std::span<const PreferenceInfo> PreferenceTable() { return kPreferences; }

const PreferenceInfo* FindPreference(int index) {
    return index >= Pref::First && index <= Pref::Last ? &kPreferences[index] : nullptr;
}
