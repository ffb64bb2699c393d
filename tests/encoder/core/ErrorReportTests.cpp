// ReportError: caption, fallback, the 255-character cut, one box at a time, the off switch, the owner.
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "core/ErrorReport.h"
#include "core/StringIds.h"

namespace {

// An arbitrary non-null handle, only ever compared as the box owner.
const plat::HWND kView = reinterpret_cast<plat::HWND>(static_cast<std::uintptr_t>(0x77));

// SetUp and TearDown both clear the recorded boxes and switch boxes back on, so a test that turns
// them off cannot affect the next.
class ErrorReport : public ::testing::Test {
protected:
    void SetUp() override {
        ClearBoxes();
        ErrorBoxesEnabled = plat::TRUE;
    }
    void TearDown() override {
        ClearBoxes();
        ErrorBoxesEnabled = plat::TRUE;
    }
    const std::vector<plat::MessageBoxRequest>& Shown() { return plat::RecordedMessageBoxes().shown; }
};

} // namespace

// The path fills %s, and the box gets the error caption, OK with an exclamation icon, and the
// given owner.
TEST_F(ErrorReport, ShowsTheMessageWithItsArgumentsUnderTheErrorCaption) {
    ReportError(kView, IDS_CANNOT_READ_FILE, "/data/talk.wav");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "Could not read file /data/talk.wav.");
    EXPECT_EQ(Shown()[0].caption, "Quendel Encoder Error");
    EXPECT_EQ(Shown()[0].style, plat::MB_OK | plat::MB_ICONEXCLAMATION);
    EXPECT_EQ(Shown()[0].owner, kView);
}

// Identifier 0 and an unknown 4242 both give "Internal error", any extra arguments are ignored,
// and a null owner stays null.
TEST_F(ErrorReport, ZeroOrUnknownIdentifierShowsInternalError) {
    ReportError(nullptr, 0);
    ReportError(nullptr, 4242, "ignored", 7);
    ASSERT_EQ(Shown().size(), 2u);
    for (const auto& box : Shown()) {
        EXPECT_EQ(box.text, "Internal error");
        EXPECT_EQ(box.caption, "Quendel Encoder Error");
        EXPECT_EQ(box.owner, nullptr);
    }
}

// "Could not create file " is 22 characters, so 233 characters of the 400-character path fit
// before the cut at 255.
TEST_F(ErrorReport, LongTextIsCutAt255Characters) {
    const std::string path(400, 'p');
    ReportError(kView, IDS_CANNOT_CREATE_FILE, path);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, ("Could not create file " + path).substr(0, 255));
}

// A number for %s and text for %d are not read at all; the conversion stays in the text as
// written.
TEST_F(ErrorReport, ArgumentOfTheWrongKindIsNeverReadAsAnother) {
    ReportError(kView, IDS_CANNOT_READ_FILE, 12345);
    ReportError(kView, IDS_ENCODER_ERROR, "not a number");
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].text, "Could not read file %s.");
    EXPECT_EQ(Shown()[1].text, "Encoder error %d occured.");
}

// whileOpen runs while the first box is up and reports again, as a timer would; that nested report
// is dropped, ErrorBoxShowing is clear once the box closes, and the next report shows normally.
TEST_F(ErrorReport, ReportWhileABoxIsOpenIsDroppedAndTheNextOneShows) {
    int nested = 0;
    plat::RecordedMessageBoxes().whileOpen = [&](const plat::MessageBoxRequest&) {
        ++nested;
        ReportError(kView, IDS_NO_MEMORY); // a timer dispatched by the modal loop
    };
    ReportError(kView, IDS_NOT_MONO);
    plat::RecordedMessageBoxes().whileOpen = nullptr;
    EXPECT_EQ(nested, 1);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].text, "The source file is not monophonic.");
    EXPECT_FALSE(ErrorBoxShowing);

    ReportError(kView, IDS_NO_MEMORY);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].text, "Insufficient memory to perform operation.");
}

// With boxes off nothing is recorded and the showing flag is never set.
TEST_F(ErrorReport, NothingIsShownWhileBoxesAreOff) {
    ErrorBoxesEnabled = plat::FALSE;
    ReportError(kView, IDS_SOURCE_NOT_FOUND, "x.wav");
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(ErrorBoxShowing);
}
