// How the view names files: the destination derived from a source, a typed destination's extension, and the
// extension a path has.
#include <gtest/gtest.h>

#include "view/PathRules.h"

namespace {

// Dots in directory names stay untouched: only a dot in the last component that is not its first
// character starts an extension, so .hidden and notes.d/x get .qd appended while a.b.au keeps a.b.
TEST(PathRules, TheDerivedDestinationKeepsEveryCaseAndReplacesOnlyTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/Ann/Audio/Talk.Wav", "/home/Ann/Audio/Talk.qd"},
        {"/srv/my.dir/talk", "/srv/my.dir/talk.qd"},
        {"./talk.qd", "./talk.qd"},
        {"~/.cache/x.qd", "~/.cache/x.qd"},
        {"dir.v2/x.wav", "dir.v2/x.qd"},
        {"notes.d/x", "notes.d/x.qd"},
        {"/tmp/.hidden", "/tmp/.hidden.qd"},
        {"a.b.au", "a.b.qd"},
    };
    for (const auto& [source, destination] : cases) EXPECT_EQ(DerivedDestinationPath(source), destination) << source;
}

// A trailing dot or a name's leading dot yields an empty extension, as talk. and .bashrc show, and
// the extension's case is kept, as PCM shows.
TEST(PathRules, TheExtensionIsTheLastDotOfTheLastComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"./talk.qd", "qd"}, {"~/.cache/x.qd", "qd"}, {"dir.v2/x.qd", "qd"}, {"notes.d/x", ""},
        {"talk.", ""},       {"a.b.PCM", "PCM"},      {".bashrc", ""},       {"x", ""},
    };
    for (const auto& [path, extension] : cases) EXPECT_EQ(ExtensionOf(path), extension) << path;
    EXPECT_EQ(FileNameOf("/a/b/Talk.wav"), "Talk.wav");
    EXPECT_EQ(FileNameOf("talk"), "talk");
}

TEST(PathRules, ATypedDestinationGetsItsExtensionOrIsRejected) {
    struct Case {
        const char* typed;
        bool accepted;
        // The completed path; empty for each rejected name and for the empty input, which is still
        // accepted.
        const char* path;
    };
    // The case of an added extension follows the typed name: Talk gets .QD while talk gets .qd,
    // and an existing qd extension keeps its own case.
    const Case cases[] = {
        {"/out/Talk", true, "/out/Talk.QD"},
        {"/out/talk", true, "/out/talk.qd"},
        {"talk.", true, "talk.qd"},
        {"Talk.", true, "Talk.QD"},
        {"talk.QD", true, "talk.QD"},
        {"dir.v2/x.Qd", true, "dir.v2/x.Qd"},
        {"/my.dir/talk", true, "/my.dir/talk.qd"},
        {"/my.dir/talk.qd", true, "/my.dir/talk.qd"},
        {"/out/.talk.qd", true, "/out/.talk.qd"},
        {"/out/.talk", true, "/out/.talk.qd"},
        // The text from the name's first "." is what must read ".qd".
        {"talk.old.qd", false, ""},
        {"/my.dir/talk.v2.QD", false, ""},
        {"talk.qd.", false, ""},
        {"/out/talk.wav", false, ""},
        {"notes.txt", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        const TypedDestination result = CompleteDestinationPath(c.typed);
        EXPECT_EQ(result.accepted, c.accepted) << c.typed;
        EXPECT_EQ(result.path, c.path) << c.typed;
    }
}

} // namespace
