// The live input source on the fake wave device, owned by the engine host's view: the capture plug-in of the
// build, the recorded signal a speech-like buzz.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EngineHost.h"
#include "live/LiveInput.h"
#include "plat/fake_wave.h"

class LiveTest : public EngineTest {
protected:
    LiveTest();
    ~LiveTest() override;

    // The source made as the view makes it; its encoder bound first, as a run binds it.
    std::unique_ptr<CLiveInput> Make(int rate = 8000, int bits = 16);
    // The fake device fills n buffers (bytes each); their completions are dispatched.
    static void Record(int n, plat::DWORD bytes = plat::FakeWaveDevice::kWholeBuffer);
    // What the device records: the buzz, from its start.
    std::vector<std::int16_t> m_signal;
    int m_baseline = 0;
};
