// The plug-in's version facts, which a version resource would hold: file and product version
// 2.1.0.0 and the bandwidth 14400. A shared library here has no such resource, so they travel in an
// ELF note of their own: `readelf -n qd3214_4.so` lists it, `readelf -p .note.quendel.version` and
// `strings` show its text. Nothing in the system reads it.
#include <cstdint>

namespace {

constexpr char kOwner[] = "Quendel";
// NUL-separated name=value texts.
constexpr char kFacts[] = "FileVersion=2.1.0.0\0ProductVersion=2.1.0.0\0Bandwidth=14400";
constexpr uint32_t kVersionFactsType = 1;

constexpr uint32_t Padded(uint32_t bytes) { return (bytes + 3) / 4 * 4; }

// An ELF note: the sizes and type, then the owner's name and the description, each padded to four
// bytes.
struct VersionNote {
    uint32_t nameSize, descriptionSize, type;
    char name[Padded(sizeof kOwner)];
    char description[Padded(sizeof kFacts)];
};

constexpr VersionNote MakeNote() {
    VersionNote note{sizeof kOwner, sizeof kFacts, kVersionFactsType, {}, {}};
    for (uint32_t i = 0; i < sizeof kOwner; ++i) note.name[i] = kOwner[i];
    for (uint32_t i = 0; i < sizeof kFacts; ++i) note.description[i] = kFacts[i];
    return note;
}

// A section whose name starts with ".note" is a note section to the assembler.
[[gnu::used, gnu::section(".note.quendel.version"), gnu::aligned(4)]] const VersionNote kVersionNote = MakeNote();

} // namespace
