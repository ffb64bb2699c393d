// The list of usable codec plug-ins: found by file name in the plug-in directory, probed, kept sorted by
// flavor (plug-ins of one flavor in the order the search returned them).
#pragma once

#include "plat/types.h"

class CCodecDll;
class CEngineFrame;

// The plug-in file pattern; the platform's search maps ".dll" to the shared libraries of that name and
// compares names without regard to case.
inline constexpr char kCodecPluginPattern[] = "qd32????.dll";

// Appends the usable plug-ins of directory (an absolute path, with or without its trailing '/') to the list
// at *head. TRUE when at least one was added.
plat::BOOL FindCodecPlugins(const char* directory, CCodecDll** head, const CEngineFrame* frame = nullptr);
// The first entry whose flavor equals the low 16 bits of flavor, or null.
CCodecDll* FindCodec(CCodecDll* head, unsigned flavor);
// The first entry from head on of that flavor whose codec id is id (four characters, any case), or null.
CCodecDll* FindCodecById(CCodecDll* head, unsigned flavor, const char* id);
// Deletes the entries in list order; *head becomes null.
void DeleteCodecList(CCodecDll** head);
