// The figures: one evaluation, one step, one disc, one iteration of the run loop and the
// whole demonstration, beside a bare loop of the same arithmetic. Steps run along the real
// trajectories of the eight runs, so every pow sees the arguments the demonstration gives it.

#include <benchmark/benchmark.h>

#include <memory>

#include "describe/events.h"
#include "presentation/run_loop.h"
#include "workload.h"

namespace threebody::bench {

namespace {

// Steps per second and the time of one step, beside the time of one benchmark iteration.
void countSteps(benchmark::State& state, long long stepsPerIteration) {
    state.SetItemsProcessed(state.iterations() * stepsPerIteration);
    state.counters["step"] = benchmark::Counter(
        static_cast<double>(stepsPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ComputeDerivatives(benchmark::State& state) {
    Dynamics d = startOfRun(1);
    d.probeState = d.state;
    for (auto _ : state) {
        computeDerivatives(d);
        benchmark::DoNotOptimize(d.rates);
    }
}
BENCHMARK(BM_ComputeDerivatives);

// Run k's steps with nothing else, the loop kept outside the project's code.
void BM_BareLoop(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const long long steps = stepsOfRun(k);
    for (auto _ : state) {
        BareRun run = bareStartOfRun(k);
        bareSteps(run, steps);
        benchmark::DoNotOptimize(run.state);
    }
    countSteps(state, steps);
}
BENCHMARK(BM_BareLoop)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Rk4Step(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const long long steps = stepsOfRun(k);
    for (auto _ : state) {
        Dynamics d = startOfRun(k);
        for (long long n = 0; n < steps; ++n)
            rk4Step(d);
        benchmark::DoNotOptimize(d.state);
    }
    countSteps(state, steps);
}
BENCHMARK(BM_Rk4Step)->DenseRange(1, runCount)->Unit(benchmark::kMillisecond);

// One outline and its fill in the middle of the viewport. The colours take turns, so that
// every fill finds its seed in another colour and covers the whole disc.
void BM_DrawDisc(benchmark::State& state) {
    auto stage = makeStage();
    DisplayServices& ds = stage->ds;
    int turn = 0;
    for (auto _ : state) {
        const int colour = bodyColour[static_cast<std::size_t>(turn)];
        drawCircle(ds, 0.25f, -0.125f, discRadius, colour);
        floodFill(ds, 0.25f, -0.125f, colour, colour);
        turn = turn == 2 ? 0 : turn + 1;
    }
    benchmark::DoNotOptimize(ds.surface);
}
BENCHMARK(BM_DrawDisc);

// runSequence through the whole of run k on the headless host with no key: per iteration a
// step, three discs, the time and one poll. The entry's clear and rings come once per run.
void BM_RunLoopIteration(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    auto stage = makeStage();
    for (auto _ : state) {
        loadRun(*stage, k);
        runSequence(stage->ds, stage->ps);
    }
    benchmark::DoNotOptimize(stage->ds.surface);
    countSteps(state, stepsOfRun(k));
}
BENCHMARK(BM_RunLoopIteration)->DenseRange(1, runCount)->Unit(benchmark::kMillisecond);

// The same with the run's events found after every step, as a host that describes the run
// does it: compare with BM_RunLoopIteration of the same run, in the same run of the program.
void BM_RunLoopDescribed(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    auto stage = makeStage();
    auto detector = std::make_unique<EventDetector>();
    ProgramState& ps = stage->ps;
    stage->host.onPoll = [&](DisplayServices&) {
        detector->afterStep(ps.simTime, ps.dynamics.state);
    };
    for (auto _ : state) {
        loadRun(*stage, k);
        detector->begin({ps.dynamics.state, ps.dynamics.masses, ps.dynamics.stepSize,
                         stage->ds.worldWindow.x1, stage->ds.worldWindow.y1,
                         stage->ds.worldWindow.x2, stage->ds.worldWindow.y2});
        runSequence(stage->ds, stage->ps);
    }
    benchmark::DoNotOptimize(detector->events().size());
    countSteps(state, stepsOfRun(k));
}
BENCHMARK(BM_RunLoopDescribed)->DenseRange(1, runCount)->Unit(benchmark::kMillisecond);

// The steps of all eight runs alone, then the demonstration that makes them.
void BM_DemonstrationStepsAlone(benchmark::State& state) {
    for (auto _ : state) {
        for (int k = 1; k <= runCount; ++k) {
            Dynamics d = startOfRun(k);
            for (long long n = stepsOfRun(k); n > 0; --n)
                rk4Step(d);
            benchmark::DoNotOptimize(d.state);
        }
    }
    countSteps(state, stepsOfDemonstration());
}
BENCHMARK(BM_DemonstrationStepsAlone)->Unit(benchmark::kMillisecond);

void BM_WholeDemonstration(benchmark::State& state) {
    for (auto _ : state) {
        if (runWholeDemonstration() == 0) {
            state.SkipWithError("the demonstration did not reach its normal end");
            break;
        }
    }
    countSteps(state, stepsOfDemonstration());
}
BENCHMARK(BM_WholeDemonstration)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace threebody::bench
