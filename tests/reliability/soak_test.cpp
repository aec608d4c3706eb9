// All eight sequences, unpaced, fifty times over in one process on the headless host, as one
// long session of someone who answers every page at once: every round ends as the first did,
// on the same picture, and the memory the process holds stays flat.

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define THREEBODY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THREEBODY_ASAN 1
#endif
#endif
#if defined(THREEBODY_ASAN)
// From the sanitizer runtime (g++ ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "driver/demonstration.h"
#include "headless/headless_host.h"

using namespace threebody;

namespace {

constexpr int rounds = 50;
// Rounds before this one may still grow the process (first use of pages, the allocator's
// pools); from it on the resident size must hold.
constexpr int settledAfter = 3;
[[maybe_unused]] constexpr long long allowedGrowth_kB = 1024;

long long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The bytes the program holds on the heap right now.
long long heapInUseBytes() {
#if defined(THREEBODY_ASAN)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(mallinfo2().uordblks);
#endif
}

struct Reading {
    long long resident_kB;
    long long heap_B;
};

}  // namespace

TEST(Soak, FiftyWholeDemonstrationsInOneProcessKeepMemoryFlat) {
    // One layer for the whole session, as the program has; a fresh host and program state for
    // each round.
    HeadlessHost host;
    const auto ds = std::make_unique<DisplayServices>(host);
    Surface firstEnd{};
    std::vector<Reading> readings;
    readings.reserve(rounds);
    for (int round = 1; round <= rounds; ++round) {
        {
            host = HeadlessHost{};
            host.keyWhenWaiting = ordinaryKey(' ');
            resetDisplay(*ds);
            ASSERT_EQ(runDemonstration(*ds), 0) << "round " << round;
            ASSERT_EQ(host.waitPolls.size(), 11u) << "round " << round << " did not run through";
            ASSERT_TRUE(host.restored);
        }
        if (round == 1)
            firstEnd = ds->surface;
        else
            ASSERT_TRUE(ds->surface == firstEnd) << "round " << round << " ended elsewhere";
        readings.push_back({residentKilobytes(), heapInUseBytes()});
    }

    const Reading& first = readings.front();
    const Reading& settled = readings[settledAfter - 1];
    const Reading& last = readings.back();
    long long peak_kB = 0;
    for (const Reading& r : readings)
        peak_kB = std::max(peak_kB, r.resident_kB);
    std::printf(
        "resident: %lld kB after round 1, %lld kB after round %d, %lld kB after round "
        "%d, at most %lld kB; heap in use: %lld, %lld and %lld bytes\n",
        first.resident_kB, settled.resident_kB, settledAfter, last.resident_kB, rounds, peak_kB,
        first.heap_B, settled.heap_B, last.heap_B);
    RecordProperty("resident_first_kB", std::to_string(first.resident_kB));
    RecordProperty("resident_last_kB", std::to_string(last.resident_kB));
    RecordProperty("heap_last_B", std::to_string(last.heap_B));

    // Every round gives back all it took.
    EXPECT_EQ(last.heap_B, settled.heap_B)
        << "the heap grew over " << rounds - settledAfter << " rounds";
#if defined(THREEBODY_ASAN)
    // The sanitizer's runtime keeps a little bookkeeping of its own for every exception thrown
    // (each round ends by one), so here only the heap is held to flat.
    std::printf("resident size not held to flat under AddressSanitizer\n");
#else
    EXPECT_LE(peak_kB - settled.resident_kB, allowedGrowth_kB)
        << "the process grew by " << peak_kB - settled.resident_kB << " kB over "
        << rounds - settledAfter << " rounds";
#endif
}
