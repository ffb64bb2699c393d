// What the console tools share: the maker's notice, the ".qd" name check, the progress
// line and file identity.
#pragma once

// The notice line under each tool's banner.
inline constexpr const char kMakerNotice[] = "Copyright (C) 1996 The Quendel Team. All rights reserved.\n";

// Whether the name's last three characters are ".qd" in any case.
bool HasQdExtension(const char* name);
// Printed when HasQdExtension says no; the tools go on.
void PrintExtensionWarning();
// "\r %d %%" on standard output, flushed.
void PrintProgress(unsigned percent);
// Whether both paths name one existing file (same device and inode).
bool IsSameFile(const char* a, const char* b);
