// The key queue, the poll and the two waits.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "support.h"

using namespace threebody;
using namespace threebody::testing_support;

TEST(PollKey, GivesEachKindOfKeystrokeAsItsText) {
    struct Case {
        Keystroke key;
        std::string text;
    };
    // The extended rows pass an explicit length of 2 because their first character is NUL; built
    // from the literal alone, the string would come out empty.
    const Case cases[] = {
        {ordinaryKey('c'), "c"},
        {ordinaryKey('C'), "C"},   // Shift+C
        {ordinaryKey(3), "\x03"},  // Ctrl+C: an ordinary key
        {ordinaryKey(' '), " "},
        {extendedKey(0x48), std::string("\0\x48", 2)},  // an arrow key
        {extendedKey(0x3B), std::string("\0\x3B", 2)},  // a function key
    };
    for (const Case& c : cases) {
        auto l = std::make_unique<Layer>();
        l->keyAt(1, c.key);
        const KeyText k = pollKey(l->ds);
        EXPECT_EQ(std::string(k.view()), c.text);
        EXPECT_TRUE(pollKey(l->ds).empty());
    }
}

TEST(PollKey, TakesOneKeystrokePerPollInTheOrderTyped) {
    auto l = std::make_unique<Layer>();
    EXPECT_TRUE(pollKey(l->ds).empty());
    l->keyAt(2, 'c');
    l->keyAt(2, 'n');
    EXPECT_TRUE(pollKey(l->ds) == "c");
    EXPECT_TRUE(pollKey(l->ds) == "n");
    EXPECT_TRUE(pollKey(l->ds).empty());
    // Four calls make four host polls, including the third, which already had n waiting in the
    // queue.
    EXPECT_EQ(l->host.pollCount, 4u);
}

TEST(PollKey, AKeyArrivesAtItsScriptedPoll) {
    auto l = std::make_unique<Layer>();
    l->keyAt(3, 'x');
    EXPECT_TRUE(pollKey(l->ds).empty());
    EXPECT_TRUE(pollKey(l->ds).empty());
    EXPECT_TRUE(pollKey(l->ds) == "x");
}

// All capacity + 5 keys arrive within the first poll, before one has been taken out, so the last
// five find the queue full. Had they pushed out the oldest instead, the first key read would be f
// and not a.
TEST(PollKey, AFullQueueKeepsTheOldestAndLosesTheNewest) {
    auto l = std::make_unique<Layer>();
    const int typed = static_cast<int>(KeyQueue::capacity) + 5;
    for (int i = 0; i < typed; ++i)
        l->keyAt(1, static_cast<char>('a' + i));
    for (std::size_t i = 0; i < KeyQueue::capacity; ++i) {
        const KeyText k = pollKey(l->ds);
        EXPECT_EQ(std::string(k.view()), std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_TRUE(pollKey(l->ds).empty());
}

TEST(PollKey, TheBreakChordIsNeverAKey) {
    auto l = std::make_unique<Layer>();
    l->keyAt(1, 'x');
    l->breakAt(1);
    EXPECT_TRUE(pollKey(l->ds) == "x");
    EXPECT_TRUE(pollKey(l->ds).empty());
    // The chord is recorded in this flag. pollKey does not act on it; the program goes on until
    // checkBreak or a wait looks at it.
    EXPECT_TRUE(l->ds.breakRequested.load());
}

// One thread pushes and the other pops. Each key carries the low 16 bits of its number, which
// repeat after 65536 keys, so the bytes alone cannot reveal a loss of exactly that many; the final
// count can.
TEST(KeyQueue, OneProducerAndOneConsumerKeepEveryKeyInOrder) {
    KeyQueue q;
    constexpr int count = 200000;
    // Both loops give up at a deadline, so a queue that loses or wedges keys fails the test
    // instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto late = [&] { return std::chrono::steady_clock::now() > deadline; };
    // Releases the producer when the consumer gives up. Without it, a producer facing a full queue
    // that is no longer emptied would retry forever and join would never return.
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        for (int i = 0; i < count && !stop; ++i) {
            const Keystroke k{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                              false};
            while (!q.push(k) && !stop)
                std::this_thread::yield();
        }
    });
    int received = 0;
    bool inOrder = true;
    while (received < count && !late()) {
        Keystroke k;
        if (!q.pop(k)) {
            std::this_thread::yield();
            continue;
        }
        // A wrong key clears inOrder for good but does not end the loop, so the count still covers
        // the keys that come after it.
        inOrder = inOrder && k.first == static_cast<std::uint8_t>(received) &&
                  k.second == static_cast<std::uint8_t>(received >> 8);
        ++received;
    }
    stop = true;
    producer.join();
    EXPECT_EQ(received, count) << "keys were lost or the queue wedged";
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(q.empty());
}

TEST(WaitForAnyKey, EndsOnTheFirstKeystrokeOfAnyKindAndLeavesTheRest) {
    const Keystroke firsts[] = {ordinaryKey('c'), ordinaryKey('n'), ordinaryKey('Q'),
                                extendedKey(0x50)};
    for (const Keystroke& first : firsts) {
        auto l = std::make_unique<Layer>();
        l->keyAt(1, first);
        l->keyAt(1, 'z');
        waitForAnyKey(l->ds);
        EXPECT_TRUE(pollKey(l->ds) == "z");
    }
}

TEST(WaitForAnyKey, BlocksOnTheHostInsteadOfSpinning) {
    auto l = std::make_unique<Layer>();
    // The host's wait moves straight on to the next scripted key, so even one set for poll 1000000
    // is reached with two polls.
    l->keyAt(1000000, 'k');
    waitForAnyKey(l->ds);
    // One poll found nothing, the wait blocked once, the next poll took the key.
    EXPECT_EQ(l->host.waitPolls, std::vector<std::uint64_t>{1});
    EXPECT_EQ(l->host.pollCount, 2u);
}

TEST(WaitForPageKey, TakesAndIgnoresLowercaseC) {
    auto l = std::make_unique<Layer>();
    l->keyAt(1, 'c');
    l->keyAt(1, 'c');
    l->keyAt(1, 'x');
    waitForPageKey(l->ds);
    EXPECT_TRUE(l->ds.keys.empty());
    EXPECT_TRUE(l->host.waitPolls.empty());
    // All three keys come in with the first poll, yet each attempt polls the host again, giving 3.
    // With keys still queued there is no reason to block.
    EXPECT_EQ(l->host.pollCount, 3u);
}

TEST(WaitForPageKey, EndsOnAnyOtherKey) {
    // Capital C and Ctrl+C must end the wait, so the refusal matches the single character c and
    // not the letter in general.
    const Keystroke keys[] = {ordinaryKey('n'), ordinaryKey('C'), ordinaryKey(3),
                              extendedKey(0x48)};
    for (const Keystroke& key : keys) {
        auto l = std::make_unique<Layer>();
        l->keyAt(1, 'c');
        l->keyAt(1, key);
        l->keyAt(1, 'z');
        waitForPageKey(l->ds);
        EXPECT_TRUE(pollKey(l->ds) == "z");
    }
}

TEST(WaitForPageKey, OnlyCKeysNeverEndIt) {
    auto l = std::make_unique<Layer>();
    for (int i = 0; i < 40; ++i)
        l->keyAt(1 + i / 10, 'c');
    // The headless host runs out of keys and ends the program, as a closed window would.
    EXPECT_EQ(endStatus([&] { waitForPageKey(l->ds); }), 0);
    EXPECT_TRUE(l->host.starved);
    EXPECT_TRUE(l->host.restored);
}

TEST(WaitForPageKey, AKeyPressedForEveryWaitThatItRefusesDoesNotHang) {
    auto l = std::make_unique<Layer>();
    l->host.keyWhenWaiting = ordinaryKey('c');
    EXPECT_EQ(endStatus([&] { waitForPageKey(l->ds); }), 0);
    EXPECT_TRUE(l->host.starved);
    // The host supplies its key on maxRefusedWaitKeys waits and ends the program at the following
    // one, hence the extra wait.
    EXPECT_EQ(l->host.waitPolls.size(), HeadlessHost::maxRefusedWaitKeys + 1);
}

TEST(Waits, AKeyPressedOnEveryWaitEndsEachWait) {
    auto l = std::make_unique<Layer>();
    // A space is accepted by both waits, so three rounds of two waits block six times, once each.
    l->host.keyWhenWaiting = ordinaryKey(' ');
    for (int i = 0; i < 3; ++i) {
        waitForAnyKey(l->ds);
        waitForPageKey(l->ds);
    }
    EXPECT_EQ(l->host.waitPolls.size(), 6u);
    EXPECT_FALSE(l->host.starved);
}
