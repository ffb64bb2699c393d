#include "VersionInfo.h"

namespace micgrab {

[[gnu::used, gnu::section(".qdversion")]] constexpr VersionFacts kVersionFacts = {
    "2.1.0.0", "2.1.0.0", "Recording Support for Quendel(tm) Encoder", "micgrab", "micgrab.dll"};

} // namespace micgrab
