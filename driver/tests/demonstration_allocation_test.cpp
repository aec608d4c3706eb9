// Nothing allocates while the demonstration runs: from one poll to the next, outside the
// host's own bookkeeping of a blocked wait, the count of allocations stays put. This program
// replaces the global operator new to count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "driver/demonstration.h"
#include "headless/headless_host.h"

#include "support/counting_allocator.h"

using threebody::testing_support::allocations;

using namespace threebody;

namespace {

// The headless host, watched: at every poll it notes whether anything was allocated since
// the poll before. The stretch that contains a blocked wait is passed over, since the
// headless host itself keeps a list of its waits.
struct WatchedHost {
    HeadlessHost headless;
    std::size_t allocationsAtLastPoll = 0;
    bool waitedSinceLastPoll = true;  // nothing before the first poll is watched
    std::uint64_t stretchesWatched = 0;
    std::vector<std::uint64_t> pollsAfterAllocation;  // the poll that ended each such stretch

    WatchedHost() {
        headless.onPoll = [this](DisplayServices&) {
            if (!waitedSinceLastPoll) {
                ++stretchesWatched;
                if (allocations != allocationsAtLastPoll)
                    pollsAfterAllocation.push_back(headless.pollCount);
            }
            waitedSinceLastPoll = false;
            allocationsAtLastPoll = allocations;
        };
        headless.onWait = [this](DisplayServices&) { waitedSinceLastPoll = true; };
    }
    WatchedHost(const WatchedHost&) = delete;
    WatchedHost& operator=(const WatchedHost&) = delete;
};

struct Case {
    const char* name;
    // Keys during the runs, as (first poll, every how many polls, how many, key).
    struct Keys {
        std::uint64_t from, every, count;
        Keystroke key;
    };
    std::vector<Keys> keys;
    std::uint64_t minimumStretches;
};

}  // namespace

TEST(DemonstrationAllocation, NothingAllocatesFromPollToPoll) {
    const std::vector<Case> cases = {
        // Every run to its end by time: at least one watched stretch per iteration.
        {"undisturbed", {}, 177076},
        // A held "c" in the first run, ignored keys in the middle, and an "n" in each later
        // run: wipes, keys taken and dropped, and runs ended by the key.
        {"with keys",
         {{40, 3, 2000, ordinaryKey('c')},
          {7000, 11, 300, ordinaryKey('C')},
          {7001, 13, 300, extendedKey(72)},
          {7002, 17, 300, ordinaryKey('x')},
          {20000, 9000, 20, ordinaryKey('n')}},
         70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WatchedHost host;
        host.headless.keyWhenWaiting = ordinaryKey(' ');
        for (const Case::Keys& k : c.keys)
            for (std::uint64_t i = 0; i < k.count; ++i)
                host.headless.script.push_back({k.from + i * k.every, k.key, false});
        std::stable_sort(
            host.headless.script.begin(), host.headless.script.end(),
            [](const ScriptedInput& a, const ScriptedInput& b) { return a.atPoll < b.atPoll; });
        host.headless.script.shrink_to_fit();
        host.pollsAfterAllocation.reserve(64);

        auto ds = std::make_unique<DisplayServices>(host.headless);
        EXPECT_EQ(runDemonstration(*ds), 0);
        EXPECT_TRUE(host.headless.restored) << "the demonstration reached its normal end";
        EXPECT_GE(host.stretchesWatched, c.minimumStretches);
        EXPECT_EQ(host.pollsAfterAllocation, std::vector<std::uint64_t>{})
            << "allocations before these polls";
    }
}

TEST(DemonstrationAllocation, TheWatchSeesAnAllocationBetweenPolls) {
    WatchedHost host;
    host.headless.script.push_back({1, ordinaryKey('x'), false});
    auto ds = std::make_unique<DisplayServices>(host.headless);
    pollKey(*ds);
    auto probe = std::make_unique<int>(1);
    pollKey(*ds);
    EXPECT_EQ(host.pollsAfterAllocation, std::vector<std::uint64_t>{2});
}
