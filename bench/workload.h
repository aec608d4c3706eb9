#pragma once

// The work the figures are taken over: the eight runs of an undisturbed demonstration, as
// steps alone, as runs of the run loop on the headless host, and as the whole demonstration.

#include <cstddef>
#include <memory>
#include <vector>

#include "bare_loop.h"
#include "display/display.h"
#include "dynamics/dynamics.h"
#include "headless/headless_host.h"
#include "presentation/program_state.h"

namespace threebody::bench {

inline constexpr int runCount = 8;

// The steps run k (1..8) makes when no key ends it: simTime summed as the run loop sums it,
// until it passes the end time.
long long stepsOfRun(int k);
long long stepsOfDemonstration();

// The integration at the start of run k of an undisturbed demonstration, with the masses in
// force then.
Dynamics startOfRun(int k);
BareRun bareStartOfRun(int k);

// A screen on the headless host made as at start-up, with no keys: what the run loop draws on.
struct Stage {
    HeadlessHost host;
    DisplayServices ds{host};
    ProgramState ps{};
};
std::unique_ptr<Stage> makeStage();

// Loads run k's starting values and its world window, as its set-up would, without the page.
void loadRun(Stage& stage, int k);

// The demonstration on a fresh headless host, unpaced, the space bar pressed on every page.
// Returns the number of polls it made; 0 when it did not reach its normal end.
std::uint64_t runWholeDemonstration();

// The same, timed in stretches from one blocked wait to the next: the start-up, the title,
// the introduction, each narration page with the run after it, and the credits. At each wait
// (0 the title, 1 the introduction, 2 to 9 the pages before runs 1 to 8, 10 the credits)
// atWait is called, and its time is in no stretch: other work can be measured there, next to
// the stretch it is compared with.
struct DemonstrationTimer {
    void (*atWait)(void* context, std::size_t wait) = nullptr;
    void* context = nullptr;
    std::vector<double> stretches;  // processor seconds, one more than the waits
};
std::uint64_t runWholeDemonstration(DemonstrationTimer& timer);

// Processor time of this thread in seconds, user and system (getrusage): time the machine
// gave to other work is not in it.
double threadSeconds();

}  // namespace threebody::bench
