#include <gtest/gtest.h>

#include "interactive/playback.h"

using namespace threebody;

// The pace of the window and the page: the starting pace times a power of two, worked out by hand.
TEST(Playback, TheWindowsPaceIsTheStartingPaceTimesAPowerOfTwo) {
    auto shownAfter = [](Pace pace, const char* keys) {
        for (const char* k = keys; *k != 0; ++k)
            pace = *k == '+' ? fasterPace(pace) : slowerPace(pace);
        return stepsPerSecondOf(pace);
    };
    struct Case {
        long long starting;
        const char* keys;
        long long shown;
    };
    const Case cases[] = {
        {2000, "", 2000},
        {2000, "-----", 63},  // 62.5, rounded
        {2000, "-----+++++", 2000},
        {2000, "+++++-----", 2000},
        {2000, "---+-++-", 500},
        // 2,000 / 2^10 = 1.95 is the slowest above 1; 2,000 * 2^12 = 8,192,000 the fastest
        // within 10,000,000, and one more doubling is unpaced.
        {2000, "--------------------", 2},
        {2000, "--------------------++++++++++", 2000},
        {2000, "++++++++++++", 8'192'000},
        {2000, "+++++++++++++", 0},
        {2000, "++++++++++++++++++++", 0},
        {2000, "++++++++++++++++++++-", 8'192'000},
        {2000, "++++++++++++++++++++--------------", 1000},
        // At the ends of the range.
        {1, "-", 1},
        {1, "+", 2},
        {3, "-", 2},  // 1.5, rounded
        {3, "--", 2},
        {3, "--+", 3},
        {10'000'000, "+", 0},
        {10'000'000, "+-", 10'000'000},
        {10'000'000, "-", 5'000'000},
        {5'000'000, "+", 10'000'000},
        {5'000'000, "++", 0},
        {6'000'000, "+", 0},
        {6'000'000, "+-", 6'000'000},
        {9'999'999, "-", 5'000'000},  // 4,999,999.5, rounded
        {9'999'999, "-+", 9'999'999},
        // Started unpaced (--rate max): halving gives 10,000,000, then its halves.
        {0, "", 0},
        {0, "+", 0},
        {0, "-", 10'000'000},
        {0, "---", 2'500'000},
        {0, "---+++", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownAfter(startingPace(c.starting), c.keys), c.shown)
            << c.starting << " " << c.keys;
}

TEST(Playback, TheTitleSaysWhatChanged) {
    EXPECT_EQ(paceText(4000), "4,000 steps a second");
    EXPECT_EQ(paceText(10'000'000), "10,000,000 steps a second");
    EXPECT_EQ(paceText(1), "1 step a second");
    EXPECT_EQ(paceText(999), "999 steps a second");
    EXPECT_EQ(paceText(0), "as fast as it goes");
    EXPECT_EQ(titleWith(""), "The Three-Body Problem");
    EXPECT_EQ(titleWith("paused"), "The Three-Body Problem \xE2\x80\x94 paused");
    // News in front of the standing state.
    EXPECT_EQ(titleWith("saved a.png", "paused"),
              "The Three-Body Problem \xE2\x80\x94 saved a.png \xE2\x80\x94 paused");
    EXPECT_EQ(titleWith("", "paused"), "The Three-Body Problem \xE2\x80\x94 paused");
    EXPECT_EQ(titleWith("saved a.png", ""), "The Three-Body Problem \xE2\x80\x94 saved a.png");
    EXPECT_EQ(titleWith("", ""), "The Three-Body Problem");
}
