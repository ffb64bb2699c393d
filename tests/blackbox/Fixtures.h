// Helpers shared by the black-box tests; the file images come from ClipBytes.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClipBytes.h"
#include "TempDir.h"
#include "qdclip/ClipFile.h"

// A fresh directory per test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return m_dir.File(name); }
    // Writes bytes to a file of the test's directory and returns its path.
    std::string MakeFile(const std::string& name, const Bytes& bytes) const { return m_dir.Write(name, bytes); }

    TempDir m_dir;
};

// A walk that never ends kills the test after a few seconds instead of hanging the run.
class LoopGuard {
public:
    explicit LoopGuard(unsigned seconds);
    ~LoopGuard();
    LoopGuard(const LoopGuard&) = delete;
    LoopGuard& operator=(const LoopGuard&) = delete;
};

// What GetInterleaveParams gives; interleaved is 9 where it was left unset.
struct Geometry {
    std::uint16_t units = 0;
    std::uint16_t unitBytes = 0;
    std::uint8_t interleaved = 9;
    bool operator==(const Geometry&) const = default;
};
Geometry GeometryOf(CClipFile& file);
void PrintTo(const Geometry& g, std::ostream* os);
