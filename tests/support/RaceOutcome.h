// What the runs of a race against another user came to, printed for the record and checked: the race ran,
// the runner's own file was never changed, and no run reported success without its result in place.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

struct RaceOutcome {
    int runs = 0;
    int swaps = 0;       // names the other user swapped
    int overwritten = 0; // runs after which the runner's own file had changed
    int lost = 0;        // runs that reported success without their result in place

    void Expect(const char* what) const {
        std::printf("other user swapped %d names in %d %s: runner's file overwritten in %d, success without the "
                    "result in %d\n",
                    swaps, runs, what, overwritten, lost);
        EXPECT_GT(swaps, 0) << "the race did not run";
        EXPECT_EQ(overwritten, 0) << "of " << runs << " " << what;
        EXPECT_EQ(lost, 0) << "of " << runs << " " << what;
    }
};
