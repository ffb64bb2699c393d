// The encoder's string table: one text per identifier (StringIds.h).
#pragma once

#include <cstdint>
#include <span>

struct StringEntry {
    std::uint32_t id;
    const char* text;
};

// The text of an identifier, or null when the table has none.
const char* LoadString(std::uint32_t id);

// Every entry, in ascending identifier order.
std::span<const StringEntry> StringTableEntries();
