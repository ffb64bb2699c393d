/*
 * Tests the scripted message boxes and the global memory blocks of the plat layer.
 * RecordedMessageBoxes is one shared recorder: each box is logged, answered from its answers list
 * while it lasts and with the default button after that, and whileOpen runs while the box is up.
 * An installed presenter takes over from the recorder until nullptr is installed. The memory test
 * follows lock counts, sizes, injected faults and how many blocks are held.
 */
#include <gtest/gtest.h>

#include "plat/global_memory.h"
#include "plat/message_box.h"

using namespace plat;

namespace {

TEST(MessageBoxes, RecordedAndAnsweredFromTheScript) {
    MessageBoxRecorder& boxes = RecordedMessageBoxes();
    boxes.Clear();
    // The owner is only compared, never used as a window.
    HWND owner = reinterpret_cast<HWND>(0x1234);
    boxes.answers = {IDNO};
    int opened = 0;
    // whileOpen runs once for each box shown; this counts the boxes captioned "Question".
    boxes.whileOpen = [&](const MessageBoxRequest& r) { opened += r.caption == "Question"; };
    EXPECT_EQ(MessageBox(owner, "Overwrite?", "Question", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
    // With the script used up, each box gets its default button.
    struct Case {
        UINT style;
        int answer;
    };
    const Case cases[] = {{MB_OK, IDOK},
                          {MB_YESNO, IDYES},
                          {MB_YESNO | MB_DEFBUTTON2, IDNO},
                          {MB_RETRYCANCEL, IDRETRY},
                          {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL}};
    for (const Case& c : cases) EXPECT_EQ(MessageBox(nullptr, "t", "Question", c.style), c.answer) << c.style;
    ASSERT_EQ(boxes.shown.size(), 1u + std::size(cases));
    EXPECT_EQ(boxes.shown[0].owner, owner);
    EXPECT_EQ(boxes.shown[0].text, "Overwrite?");
    EXPECT_EQ(boxes.shown[0].style, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(opened, 1 + static_cast<int>(std::size(cases)));
    // A null caption is shown as "Error".
    EXPECT_EQ(MessageBox(nullptr, "t", nullptr, MB_OK), IDOK);
    EXPECT_EQ(boxes.shown.back().caption, "Error");
    // Leaves the shared recorder empty for later tests.
    boxes.Clear();
}

TEST(MessageBoxes, AnInstalledPresenterTakesOver) {
    RecordedMessageBoxes().Clear();
    std::string seen;
    SetMessageBoxPresenter([&](const MessageBoxRequest& r) {
        seen = r.text;
        return IDCANCEL;
    });
    EXPECT_EQ(MessageBox(nullptr, "Stop?", "Quendel Encoder Error", MB_RETRYCANCEL), IDCANCEL);
    EXPECT_EQ(seen, "Stop?");
    // Boxes taken by a presenter are not recorded.
    EXPECT_TRUE(RecordedMessageBoxes().shown.empty());
    SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(MessageBox(nullptr, "again", "c", MB_OK), IDOK);
    EXPECT_EQ(RecordedMessageBoxes().shown.size(), 1u);
    RecordedMessageBoxes().Clear();
}

TEST(GlobalMemory, BlocksLockAndFailWhenTold) {
    // Counting from the current value keeps blocks held by other tests out of the check.
    const int held = GlobalBlocksHeld();
    HGLOBAL zeroed = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, 64);
    ASSERT_NE(zeroed, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(zeroed));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0);
    // Locking again gives the same address and raises the lock count to two.
    EXPECT_EQ(GlobalLock(zeroed), bytes);
    EXPECT_TRUE(GlobalUnlock(zeroed));  // one lock left
    EXPECT_FALSE(GlobalUnlock(zeroed)); // none left
    EXPECT_EQ(GlobalSize(zeroed), 64u);

    InjectGlobalMemoryFaults({2, 1});
    EXPECT_EQ(GlobalLock(zeroed), nullptr); // the next lock fails
    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 8), nullptr); // the second allocation fails
    HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 8);
    EXPECT_NE(third, nullptr);
    // The injected faults are used up, so locking works again.
    EXPECT_NE(GlobalLock(zeroed), nullptr);
    EXPECT_EQ(GlobalFree(first), nullptr);
    // GlobalFree returns null on success and the handle itself when the block is already gone.
    EXPECT_EQ(GlobalFree(first), first); // freed already
    EXPECT_EQ(GlobalFree(third), nullptr);
    EXPECT_EQ(GlobalFree(zeroed), nullptr);
    // Every block made here was freed, so the count is back where it started.
    EXPECT_EQ(GlobalBlocksHeld(), held);
}

} // namespace
