#include "codecs/CodecDiscovery.h"

#include <cstdint>
#include <new>
#include <string>

#include "codecs/CodecDll.h"
#include "plat/find_file.h"
#include "qdbase/RegularFile.h"

plat::BOOL FindCodecPlugins(const char* directory, CCodecDll** head, const CEngineFrame* frame) {
    // Plug-ins are loaded by absolute path only, never from wherever the current directory happens to be.
    if (directory == nullptr || directory[0] != '/' || head == nullptr) return plat::FALSE;
    std::string dir = directory;
    if (dir.back() != '/') dir += '/';
    plat::WIN32_FIND_DATA found{};
    const plat::HANDLE search = plat::FindFirstFile((dir + kCodecPluginPattern).c_str(), &found);
    if (search == plat::INVALID_HANDLE_VALUE) return plat::FALSE;
    plat::BOOL added = plat::FALSE;
    do {
        // A directory, a FIFO or a device of a plug-in's name is passed over unopened.
        const std::string path = dir + found.cFileName;
        if (!qdbase::IsRegularFile(path.c_str())) continue;
        auto* entry = new (std::nothrow) CCodecDll(path.c_str(), frame);
        if (entry == nullptr) continue;
        if (entry->GetFlavor() == 0) {
            delete entry;
            continue;
        }
        // In front of the first entry of a greater flavor: after all of equal or smaller flavor.
        CCodecDll* before = nullptr;
        CCodecDll* at = *head;
        while (at != nullptr && at->GetFlavor() <= entry->GetFlavor()) {
            before = at;
            at = at->GetNext();
        }
        entry->SetNext(at);
        if (before != nullptr) {
            before->SetNext(entry);
        } else {
            *head = entry;
        }
        added = plat::TRUE;
    } while (plat::FindNextFile(search, &found));
    plat::FindClose(search);
    return added;
}

CCodecDll* FindCodec(CCodecDll* head, unsigned flavor) {
    const auto wanted = static_cast<std::uint16_t>(flavor & 0xFFFF);
    for (CCodecDll* entry = head; entry != nullptr; entry = entry->GetNext()) {
        if (entry->GetFlavor() == wanted) return entry;
    }
    return nullptr;
}

CCodecDll* FindCodecById(CCodecDll* head, unsigned flavor, const char* id) {
    for (CCodecDll* entry = FindCodec(head, flavor); entry != nullptr; entry = FindCodec(entry->GetNext(), flavor)) {
        if (entry->MatchesCodecId(id)) return entry;
    }
    return nullptr;
}

void DeleteCodecList(CCodecDll** head) {
    if (head == nullptr) return;
    while (CCodecDll* entry = *head) {
        *head = entry->GetNext();
        delete entry;
    }
}
