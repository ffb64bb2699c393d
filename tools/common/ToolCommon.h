// What the console tools share: the maker's notice, the ".qd" name check, the progress
// line and the messages for an output that is another user's link or that another program changed.
#pragma once

// The notice line under each tool's banner.
inline constexpr const char kMakerNotice[] = "Copyright (C) 1996 The Quendel Team. All rights reserved.\n";

// Whether the name's last three characters are ".qd" in any case.
bool HasQdExtension(const char* name);
// Printed when HasQdExtension says no; the tools go on.
void PrintExtensionWarning();
// "\r %d %%" on standard output, flushed.
void PrintProgress(unsigned percent);
// The message for an output name that is a link another user made, which the tools do not follow.
inline constexpr const char kRefusedLinkText[] = "Will not follow another user's link";
void PrintRefusedLink(const char* path);
// The message for a finished output that another program kept from its name (it changed the output, or the
// new file's name, meanwhile): the output stays as it is now, and the new file is at kept.
void PrintKeptBeside(const char* output, const char* kept);
