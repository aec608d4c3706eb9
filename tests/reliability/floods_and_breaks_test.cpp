// Keys held down for minutes and the break chord at any moment: tens of thousands of
// keystrokes arriving faster than the polls take them leave the queue at its capacity with the
// oldest kept in order, and Ctrl-Break ends the program with status 0 from every state of the
// driver, in the middle of such a flood too.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "walk.h"

using namespace threebody;
using namespace threebody::reliability;

namespace {

constexpr std::size_t floodSize = 50'000;

// Polls in the middle of run k (1 to 8).
std::uint64_t midRun(const std::vector<std::uint64_t>& waits, int k) {
    const std::uint64_t first = waits[static_cast<std::size_t>(k) + 1] + 2;
    const std::uint64_t last = waits[static_cast<std::size_t>(k) + 2] - 1;
    return first + (last - first) / 2;
}

}  // namespace

TEST(KeyFlood, AQueueFullToOverflowingKeepsTheOldestInTheOrderTyped) {
    const std::vector<std::uint64_t> plain = waitPollsOfAPlainWalk();
    ASSERT_EQ(plain.size(), 11u);
    const std::uint64_t at = midRun(plain, 1);
    const std::size_t kept = KeyQueue::capacity;

    struct Case {
        const char* name;
        std::size_t nAt;  // where in the flood the one "n" is typed
        bool runEndsByN;
    };
    const Case cases[] = {
        // The queue keeps the first capacity keystrokes: 15 "x", then the "n" after them, which
        // the run takes at its sixteenth poll from the flood on.
        {"n the last keystroke kept", kept - 1, true},
        // One later and it is lost with the rest: the run goes on until its time is up.
        {"n the first keystroke lost", kept, false},
        {"n deep in the lost part", floodSize - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        for (std::size_t i = 0; i < floodSize; ++i)
            w.keyAt(at, i == c.nAt ? 'n' : (i < kept ? 'x' : 'c'));
        EXPECT_EQ(w.run(), 0);
        ASSERT_EQ(w.host.waitPolls.size(), 11u);
        // The page after run 1 waits at the poll after the run's last.
        const std::uint64_t runEnd = c.runEndsByN ? at + c.nAt : plain[3] - 1;
        EXPECT_EQ(w.host.waitPolls[3], runEnd + 1);
        // Nothing of the flood reaches past the run: the later pages wait where they did.
        for (std::size_t k = 4; k < plain.size(); ++k)
            EXPECT_EQ(w.host.waitPolls[k] - w.host.waitPolls[3], plain[k] - plain[3]);
        EXPECT_TRUE(w.ds->keys.empty());
    }
}

TEST(BreakChord, EndsTheProgramWithStatusZeroFromEveryStateOfTheDriver) {
    const std::vector<std::uint64_t> plain = waitPollsOfAPlainWalk();
    ASSERT_EQ(plain.size(), 11u);

    struct Case {
        std::string name;
        std::uint64_t atPoll;
        std::size_t waitsBefore;  // waits that blocked before the break: which state it came in
        bool flood = false;
        bool console = false;
    };
    // A wait that finds the break pending does not block, so it is not counted.
    std::vector<Case> cases = {
        {"title", plain[0], 0},
        {"introduction", plain[1], 1},
        {"credits", plain[10], 10},
    };
    for (int k = 1; k <= 8; ++k) {
        cases.push_back({"narration " + std::to_string(k), plain[static_cast<std::size_t>(k) + 1],
                         static_cast<std::size_t>(k) + 1});
        cases.push_back(
            {"run " + std::to_string(k), midRun(plain, k), static_cast<std::size_t>(k) + 2});
    }
    cases.push_back({"run 5, inside a flood of keys", midRun(plain, 5), 7, true});
    cases.push_back({"narration 6, inside a flood of keys", plain[7], 7, true});
    // On a console the break exit waits at its prompt; a second chord there ends that wait.
    cases.push_back({"the closing prompt", midRun(plain, 2), 4, false, true});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        w.host.interactive = c.console;
        if (c.flood)
            for (std::size_t i = 0; i < floodSize; ++i)
                w.keyAt(c.atPoll, i % 3 == 0 ? 'c' : 'x');
        w.breakAt(c.atPoll);
        if (c.console)
            w.breakAt(c.atPoll + 1);
        EXPECT_EQ(w.run(), 0);
        EXPECT_TRUE(w.host.restored);
        EXPECT_FALSE(w.host.starved);
        EXPECT_TRUE(w.host.reportedErrors.empty());
        // Ended at the break's own poll (or the prompt's, one later), in the state it came in.
        EXPECT_EQ(w.host.pollCount, c.atPoll + (c.console ? 1 : 0));
        EXPECT_EQ(w.host.waitPolls.size(), c.waitsBefore);
        EXPECT_TRUE(textAnywhere(w.ds->surface, "*Break*", 7));
        EXPECT_EQ(textAnywhere(w.ds->surface, "Hit any key to return to system", 7), c.console);
        EXPECT_TRUE(w.ds->keys.empty());
    }
}

namespace {

// A host whose keys come from another thread, as a real keyboard's do: the program thread
// only polls, and a blocked wait just lets the other thread run.
class ThreadedKeys final : public Host {
  public:
    std::atomic<std::uint64_t> polls{0};
    bool restored = false;

    void atPoll(DisplayServices&) override { ++polls; }
    void waitForInput(DisplayServices&) override { std::this_thread::yield(); }
    void restoreDisplay(DisplayServices&) override { restored = true; }
};

}  // namespace

TEST(BreakChord, ArrivingFromAnotherThreadInsideAFloodEndsTheProgramWithStatusZero) {
    ThreadedKeys keys;
    const auto ds = std::make_unique<DisplayServices>(keys);

    // Keys as fast as the queue takes them, far faster than the polls; "x" answers every page
    // and changes nothing in a run. Once the program is well under way, the chord, and then
    // more keys still.
    std::atomic<bool> programDone{false};
    std::uint64_t typed = 0, lost = 0, pollsAtBreak = 0;
    std::thread keyboard([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!programDone.load() && std::chrono::steady_clock::now() < deadline) {
            lost += deliverKey(*ds, ordinaryKey('x')) ? 0 : 1;
            ++typed;
            // The chord first, then the count: a pre-emption between the two can only make
            // the count later than the chord, never earlier.
            if (pollsAtBreak == 0 && keys.polls.load() > 20'000) {
                requestBreak(*ds);
                pollsAtBreak = keys.polls.load();
            }
        }
    });
    const int status = runDemonstration(*ds);
    programDone.store(true);
    keyboard.join();

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(keys.restored);
    ASSERT_NE(pollsAtBreak, 0u) << "the program ended before the chord came";
    EXPECT_TRUE(textAnywhere(ds->surface, "*Break*", 7));
    // The break took effect within a step of the chord, not at the end of the program.
    EXPECT_LT(keys.polls.load(), pollsAtBreak + 10);
    EXPECT_GT(lost, 0u) << "the keys never outran the polls (" << typed << " typed)";
}
