// The run loop allocates nothing: not in the step, the drawing, the poll or a wipe. This
// program replaces the global operator new to count.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "headless/headless_host.h"
#include "presentation/catalogue.h"
#include "presentation/run_loop.h"

#include "support/counting_allocator.h"

using threebody::testing_support::allocations;

using namespace threebody;

TEST(RunLoopAllocation, ARunWithWipesAllocatesNothing) {
    HeadlessHost host;
    // Keys all through the run, wipes among them, and "n" to end it.
    for (std::uint64_t poll = 10; poll < 3000; poll += 7)
        host.script.push_back({poll, ordinaryKey(poll % 2 ? 'c' : 'x'), false});
    host.script.push_back({3000, ordinaryKey('n'), false});
    auto ds = std::make_unique<DisplayServices>(host);
    clearScreen(*ds);
    enterGraphicsMode(*ds);
    floodFill(*ds, 1, 1, 9, 9);
    setViewport(*ds, 180, 17, 595, 330, 0, 14);
    setWorldWindow(*ds, -1, -1, 1, 1);

    ProgramState ps{};
    const SequenceRecord& first = sequenceCatalogue()[0];
    ps.dynamics.state = first.initialState;
    ps.dynamics.masses = {0.5, 0.5, 0.5};
    ps.dynamics.stepSize = first.stepSize;
    ps.endTime = first.endTime;

    const std::size_t before = allocations;
    runSequence(*ds, ps);
    EXPECT_EQ(allocations, before);
    EXPECT_EQ(host.pollCount, 3000u) << "the run went until the n";

    // The counter does count: a new here is seen.
    auto probe = std::make_unique<int>(1);
    EXPECT_GT(allocations, before);
}
