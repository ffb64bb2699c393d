// The plug-in's version facts, kept in a section of their own in the library file.
#pragma once

namespace micgrab {

struct VersionFacts {
    char fileVersion[8];
    char productVersion[8];
    char fileDescription[48];
    char internalName[8];
    char fileName[12];
};

} // namespace micgrab
