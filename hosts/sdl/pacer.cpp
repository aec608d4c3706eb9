#include "pacer.h"

namespace threebody {

Pacer::Clock::time_point pacePoll(Pacer& pacer, Pacer::Clock::time_point now) {
    using namespace std::chrono;
    // Shorter leads are not slept off but carried, so that one wake-up covers several polls.
    constexpr nanoseconds shortestSleep = milliseconds(2);
    // Further behind than this, the program has been held up (a slow machine, a suspended
    // process) and goes on at the set rate from now.
    constexpr nanoseconds longestLag = milliseconds(100);

    if (pacer.stepsPerSecond <= 0)
        return now;
    if (pacer.restart) {
        pacer.stretchStart = now;
        pacer.pollsInStretch = 0;
        pacer.restart = false;
    }
    ++pacer.pollsInStretch;
    // n / rate seconds, split so that it neither overflows nor drifts.
    const long long n = pacer.pollsInStretch;
    const long long rate = pacer.stepsPerSecond;
    const nanoseconds offset = seconds(n / rate) + nanoseconds((n % rate) * 1'000'000'000LL / rate);
    const auto due = pacer.stretchStart + offset;
    if (due + longestLag < now) {
        pacer.restart = true;
        return now;
    }
    return due - now >= shortestSleep ? due : now;
}

}  // namespace threebody
