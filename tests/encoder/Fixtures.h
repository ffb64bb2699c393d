// Shared test fixtures: byte layouts, a fake main frame and owner, a recording panel,
// the recorded message boxes and the test codec plug-ins.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "TempDir.h"
#include "codecs/CodecDiscovery.h"
#include "codecs/CodecDll.h"
#include "core/EngineFrame.h"
#include "plat/message_box.h"
#include "sources/AudioFileOwner.h"
#include "sources/ProgressPanel.h"

// Little- and big-endian pieces of a file, appended in order.
class Bytes {
public:
    Bytes& Tag(const char (&four)[5]);
    Bytes& Le16(std::uint16_t v);
    Bytes& Le32(std::uint32_t v);
    Bytes& Be32(std::uint32_t v);
    Bytes& Raw(const std::vector<std::uint8_t>& more);
    Bytes& Fill(std::size_t n, std::uint8_t value);
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<std::uint8_t>& Get() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// 16-bit little-endian samples as bytes.
std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& samples);

class FakeFrame : public CEngineFrame {
public:
    CCodecDll* FindCodec(unsigned flavor) const override { return ::FindCodec(codecs, flavor); }
    plat::BOOL PumpMessages() override {
        ++pumps;
        return plat::TRUE;
    }
    plat::BOOL IsCancelRequested() const override { return cancel; }
    plat::BOOL IsErrorCorrectionOn() const override { return errorCorrection; }
    plat::BOOL IsEncoding() const override { return encoding; }
    plat::BOOL IsDisplayOff() const override { return displayOff; }

    CCodecDll* codecs = nullptr;
    plat::BOOL cancel = plat::FALSE;
    plat::BOOL errorCorrection = plat::FALSE;
    plat::BOOL encoding = plat::FALSE;
    plat::BOOL displayOff = plat::FALSE;
    int pumps = 0;
};

class FakeOwner : public CAudioFileOwner {
public:
    explicit FakeOwner(FakeFrame* frame) : frame(frame) {}
    plat::HWND GetOwnerWindow() const override { return window; }
    CEngineFrame* GetEngineFrame() const override { return frame; }
    int GetPreferredFileVersion() const override { return 4; }

    plat::HWND window = reinterpret_cast<plat::HWND>(static_cast<std::uintptr_t>(0x5150));
    FakeFrame* frame;
};

class RecordingPanel : public CProgressPanel {
public:
    void SetPosition(int column) override { positions.push_back(column); }
    std::vector<int> positions;
};

// The texts of the boxes shown since the last Clear.
std::vector<std::string> ShownTexts();
void ClearBoxes();

// A built test plug-in variant (tests/encoder/CMakeLists.txt), copied to dir under fileName.
std::string InstallTestCodec(const std::filesystem::path& dir, const std::string& variant, const std::string& fileName);
// The delivered plug-in of this build (tests fail, never skip, when it is missing).
std::string DeliveredCodecPath();
