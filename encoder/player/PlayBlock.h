// One output slot of the wave-out player: the device's block header, then whether the slot may be filled and
// the sequence number of the block it carries.
#pragma once

#include <cstdint>

#include "plat/wave.h"

struct CPlayBlock {
    plat::WAVEHDR header{};
    bool free = false;
    std::uint32_t sequence = 0;
};
