#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/progress.h"

using namespace threebody;
using namespace std::chrono_literals;

namespace {

// A clock that moves only when the test says so, and counts its readings.
struct FakeTerminal {
    Progress::Clock::time_point now{};
    int readings = 0;
    std::vector<std::string> writes;

    Progress::Outlet outlet() {
        return {[this] {
                    ++readings;
                    return now;
                },
                [this](std::string_view text) { writes.emplace_back(text); }};
    }
};

}  // namespace

TEST(Progress, ShownAfterASecondAtMostTenTimesASecondAndErasedAtTheEnd) {
    FakeTerminal t;
    Progress p(true, t.outlet());
    p.begin("run8", 100'000);
    // 20,000 steps in the first 0.9 s: nothing yet.
    for (int k = 0; k < 20'000; ++k) {
        if (k % 1000 == 0)
            t.now += 45ms;
        p.step();
    }
    EXPECT_TRUE(t.writes.empty());
    EXPECT_LE(t.readings, 1 + 20'000 / 1000) << "the clock is read once a thousand steps at most";
    // The next 80,000 steps over 2 s: after the first second, one line a tenth of a second.
    for (int k = 0; k < 80'000; ++k) {
        if (k % 1000 == 0)
            t.now += 25ms;
        p.step();
    }
    EXPECT_LE(t.readings, 1 + 100'000 / 1000);
    ASSERT_FALSE(t.writes.empty());
    EXPECT_GE(t.writes.size(), 15u);
    EXPECT_LE(t.writes.size(), 21u) << "2 s of work after the first second at 10 a second";
    EXPECT_EQ(t.writes.front().rfind("\rrun8 [", 0), 0u) << t.writes.front();
    p.finish();
    EXPECT_EQ(t.writes.back(), "\r\x1b[K");
    // Finishing again draws nothing more.
    const std::size_t count = t.writes.size();
    p.finish();
    EXPECT_EQ(t.writes.size(), count);
}

TEST(Progress, NotShownDrawsNothingAndReadsNoClock) {
    FakeTerminal t;
    Progress p(false, t.outlet());
    p.begin("run1", 10'000);
    for (int k = 0; k < 10'000; ++k) {
        t.now += 1ms;
        p.step();
    }
    p.finish();
    EXPECT_TRUE(t.writes.empty());
    EXPECT_EQ(t.readings, 0);
}

TEST(Progress, TheLineGivesTheWorkTheBarThePercentageAndTheTimes) {
    EXPECT_EQ(Progress::line("run8", 250, 1000, 30s),
              "run8 [#######-----------------------]  25%  0:30 so far, 1:30 left");
    EXPECT_EQ(Progress::line("all", 0, 1000, 2s),
              "all [------------------------------]   0%  0:02 so far");
    EXPECT_EQ(Progress::line("sequence 4", 1000, 1000, 75s),
              "sequence 4 [##############################] 100%  1:15 so far, 0:00 left");
}
