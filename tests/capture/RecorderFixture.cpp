/*
 * Runs each recorder test on the fake wave backend with an owner window whose procedure adds one
 * to the fixture's notices for every kNotice it receives, reaching the counter through the
 * window's user data. Construction registers the window class and attaches the recorder once per
 * process. It then resets the device, pause flag, fault injection and box log, and takes the
 * global-block baseline. Destruction destroys the recorder and requires memory back at that
 * baseline, no open device and no running recording, then restores the standard format and the
 * default backend. Pump and Record drive the message queue so completions reach the recorder and
 * the owner.
 */
#include "RecorderFixture.h"

namespace {

constexpr char kOwnerClass[] = "CaptureTestOwner";

plat::LRESULT OwnerProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    if (message == kNotice) {
        // A message that arrives before the user data is set finds a null pointer and counts
        // nothing.
        if (auto* count = reinterpret_cast<int*>(plat::GetWindowLongPtr(window, plat::GWLP_USERDATA))) ++*count;
        return 0;
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}

} // namespace

RecorderTest::RecorderTest() {
    static const bool attached = [] {
        plat::WNDCLASS wc{};
        wc.lpfnWndProc = OwnerProc;
        wc.lpszClassName = kOwnerClass;
        plat::RegisterClass(&wc);
        micgrab::AttachRecorder(nullptr);
        return true;
    }();
    (void)attached;
    plat::SelectWaveBackend(plat::WaveBackendKind::Fake);
    plat::FakeWave().Reset();
    // Outlives every recording: each test begins with it as the library's load leaves it.
    R().paused = plat::FALSE;
    plat::InjectGlobalMemoryFaults({});
    plat::RecordedMessageBoxes().Clear();
    baseline = plat::GlobalBlocksHeld();
    owner = plat::CreateWindow(kOwnerClass, "owner", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    plat::SetWindowLongPtr(owner, plat::GWLP_USERDATA, reinterpret_cast<plat::LONG_PTR>(&notices));
}

RecorderTest::~RecorderTest() {
    qdDestroyRecorder();
    EXPECT_EQ(plat::GlobalBlocksHeld(), baseline) << "memory left after the recorder was destroyed";
    EXPECT_EQ(plat::FakeWave().OpenDevices(), 0);
    EXPECT_FALSE(R().started);
    plat::InjectGlobalMemoryFaults({});
    const plat::WAVEFORMATEX standard{plat::WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    qdSetWaveFormat(&standard);
    if (plat::IsWindow(owner)) plat::DestroyWindow(owner);
    Pump();
    plat::FakeWave().Reset();
    plat::SelectWaveBackend(plat::WaveBackendKind::Default);
}

void RecorderTest::Pump() {
    plat::MSG msg;
    while (plat::PeekMessage(&msg, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(&msg);
}

void RecorderTest::Record(int n, plat::DWORD bytes) {
    for (int i = 0; i < n; ++i) {
        plat::FakeWave().Record(1, bytes);
        Pump();
    }
}

std::vector<std::string> RecorderTest::Boxes() {
    std::vector<std::string> texts;
    for (const plat::MessageBoxRequest& box : plat::RecordedMessageBoxes().shown) {
        EXPECT_EQ(box.caption, "Error");
        EXPECT_NE(box.owner, nullptr);
        texts.push_back(box.text);
    }
    return texts;
}
