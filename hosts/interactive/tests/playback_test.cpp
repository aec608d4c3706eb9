#include <gtest/gtest.h>

#include "interactive/playback.h"

using namespace threebody;

// The pace keys' rule: doubling up to 10,000,000 and then unpaced, halving rounding down to 1,
// and back from unpaced to 10,000,000; 0 is unpaced.
TEST(Playback, ThePaceHalvesAndDoublesWithinItsRange) {
    struct Case {
        long long from, faster, slower;
    };
    const Case cases[] = {
        {2000, 4000, 1000},
        {1, 2, 1},
        {3, 6, 1},
        {5'000'000, 10'000'000, 2'500'000},
        {6'000'000, 10'000'000, 3'000'000},
        {10'000'000, 0, 5'000'000},
        {0, 0, 10'000'000},
        {9'999'999, 10'000'000, 4'999'999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fasterPace(c.from), c.faster) << c.from;
        EXPECT_EQ(slowerPace(c.from), c.slower) << c.from;
    }
    // From the default, halving all the way stops at 1 and never reaches 0.
    long long pace = 2000;
    for (int i = 0; i < 20; ++i)
        pace = slowerPace(pace);
    EXPECT_EQ(pace, 1);
    for (int i = 0; i < 30; ++i)
        pace = fasterPace(pace);
    EXPECT_EQ(pace, 0);
}

TEST(Playback, TheTitleSaysWhatChanged) {
    EXPECT_EQ(paceText(4000), "4,000 steps a second");
    EXPECT_EQ(paceText(10'000'000), "10,000,000 steps a second");
    EXPECT_EQ(paceText(1), "1 step a second");
    EXPECT_EQ(paceText(999), "999 steps a second");
    EXPECT_EQ(paceText(0), "as fast as it goes");
    EXPECT_EQ(titleWith(""), "The Three-Body Problem");
    EXPECT_EQ(titleWith("paused"), "The Three-Body Problem \xE2\x80\x94 paused");
}
