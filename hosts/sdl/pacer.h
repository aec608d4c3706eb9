#pragma once

// Pacing of the program thread: poll n of an unbroken stretch is due n intervals after the
// stretch began. A program that falls far behind starts a new stretch rather than racing to
// catch up, and so does one that has waited for a key.

#include <chrono>

namespace threebody {

struct Pacer {
    using Clock = std::chrono::steady_clock;
    long long stepsPerSecond = 0;  // 0: unpaced
    Clock::time_point stretchStart{};
    long long pollsInStretch = 0;
    bool restart = true;
};

// Counts one poll at now and returns when the program may go on: now, or a later time to
// sleep until. Sleeps are batched so that the thread wakes at most about once a millisecond.
Pacer::Clock::time_point pacePoll(Pacer& pacer, Pacer::Clock::time_point now);

}  // namespace threebody
