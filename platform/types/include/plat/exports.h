// A library's exports bound by name from a table of {name, slot}: all of them or none, so that a caller never
// runs with half a library. Header-only and free of the rest of the layer, for loaders over dlsym as well.
#pragma once

#include <span>
#include <type_traits>

namespace plat {

using ExportProc = void (*)();
// The same, under the name the loader's calls give it.
using FARPROC = ExportProc;

// One export: its name, the function pointer it fills, and whether the library may lack it.
struct Export {
    const char* name;
    void* slot;
    void (*store)(void* slot, ExportProc proc);
    bool optional = false;
};

template <class FnPtr>
Export ExportSlot(const char* name, FnPtr& slot, bool optional = false) {
    static_assert(std::is_pointer_v<FnPtr> && std::is_function_v<std::remove_pointer_t<FnPtr>>);
    return {name, &slot, [](void* to, ExportProc proc) { *static_cast<FnPtr*>(to) = reinterpret_cast<FnPtr>(proc); },
            optional};
}
template <class FnPtr>
Export OptionalExportSlot(const char* name, FnPtr& slot) {
    return ExportSlot(name, slot, true);
}

inline void ClearExports(std::span<const Export> table) {
    for (const Export& entry : table) entry.store(entry.slot, nullptr);
}

// Fills each slot with lookup(name), a null answer meaning the name is missing. When a required name is
// missing every slot is cleared, *missing (when given) names it, and the answer is false.
template <class Lookup>
bool BindExports(std::span<const Export> table, Lookup&& lookup, const char** missing = nullptr) {
    for (const Export& entry : table) {
        const ExportProc proc = lookup(entry.name);
        entry.store(entry.slot, proc);
        if (proc == nullptr && !entry.optional) {
            ClearExports(table);
            if (missing != nullptr) *missing = entry.name;
            return false;
        }
    }
    return true;
}

} // namespace plat
