// Arbitrary bytes as the registry store's file: the store read from them is written out and read back, and
// the second reading must give the same store, so that a save never changes what the next start reads.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    plat::detail::RegistryStore store;
    plat::detail::ParseRegistry(std::string(reinterpret_cast<const char*>(data), size), &store);
    const std::string written = plat::detail::FormatRegistry(store);

    plat::detail::RegistryStore again;
    plat::detail::ParseRegistry(written, &again);
    if (plat::detail::FormatRegistry(again) != written) std::abort();
    if (again.keys.size() != store.keys.size()) std::abort();
    return 0;
}
