// A preference store in memory with the read rules of the real one (a buffer of n bytes takes at most n - 2
// characters; a longer text reads as absent), and a log of every write in order.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "settings/Settings.h"

class MemorySettings : public CSettings {
public:
    plat::BOOL GetString(int index, char* buffer, int size) override {
        buffer[0] = '\0';
        const auto it = values.find(index);
        if (it == values.end() || static_cast<int>(it->second.size()) > size - 2) return plat::FALSE;
        std::memcpy(buffer, it->second.c_str(), it->second.size() + 1);
        return plat::TRUE;
    }
    int SetString(int index, const char* text) override {
        values[index] = text;
        writes.emplace_back(index, text);
        return 0;
    }

    std::map<int, std::string> values;
    std::vector<std::pair<int, std::string>> writes;
};
