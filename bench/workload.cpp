#include "workload.h"

#include <sys/resource.h>

#include "driver/demonstration.h"
#include "driver/screen_layout.h"
#include "presentation/catalogue.h"

namespace threebody::bench {

namespace {

const SequenceRecord& recordOf(int k) {
    return sequenceCatalogue()[static_cast<std::size_t>(k - 1)];
}

// The world window a run draws in: set by the last record up to it that sets one.
double viewScaleInForce(int k) {
    double scale = ScreenLayout::startViewScale;
    for (int n = 1; n <= k; ++n)
        if (recordOf(n).hasViewScale)
            scale = recordOf(n).viewScale;
    return scale;
}

}  // namespace

long long stepsOfRun(int k) {
    const SequenceRecord& r = recordOf(k);
    double simTime = 0.0;
    long long steps = 0;
    do {
        simTime = simTime + r.stepSize;
        ++steps;
    } while (!(simTime > r.endTime));
    return steps;
}

long long stepsOfDemonstration() {
    long long total = 0;
    for (int k = 1; k <= runCount; ++k)
        total += stepsOfRun(k);
    return total;
}

Dynamics startOfRun(int k) {
    const SequenceRecord& r = recordOf(k);
    Dynamics d{};
    d.state = r.initialState;
    d.masses = massesInForce(k);
    d.stepSize = r.stepSize;
    return d;
}

BareRun bareStartOfRun(int k) {
    const Dynamics d = startOfRun(k);
    BareRun run{};
    for (int s = 0; s < stateSize; ++s)
        run.state[s] = d.state[s];
    run.m1 = d.masses.m1;
    run.m2 = d.masses.m2;
    run.m3 = d.masses.m3;
    run.stepSize = d.stepSize;
    return run;
}

std::unique_ptr<Stage> makeStage() {
    auto stage = std::make_unique<Stage>();
    setUpScreen(stage->ds, stage->ps);
    return stage;
}

void loadRun(Stage& stage, int k) {
    const SequenceRecord& r = recordOf(k);
    stage.ps.dynamics = startOfRun(k);
    stage.ps.simTime = 0.0;
    stage.ps.endTime = r.endTime;
    stage.ps.viewScale = viewScaleInForce(k);
    const float half = static_cast<float>(stage.ps.viewScale);
    setWorldWindow(stage.ds, -half, -half, half, half);
}

double threadSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

namespace {

// The headless host, noting the time whenever a wait blocks. One more call per poll than the
// bare headless host: a few nanoseconds against a step's microseconds.
struct TimedHost {
    HeadlessHost headless;
    DemonstrationTimer* timer = nullptr;
    std::size_t waits = 0;
    double stretchBegan = 0.0;

    TimedHost() {
        headless.onWait = [this](DisplayServices&) {
            if (timer == nullptr)
                return;
            timer->stretches.push_back(threadSeconds() - stretchBegan);
            if (timer->atWait != nullptr)
                timer->atWait(timer->context, waits);
            ++waits;
            stretchBegan = threadSeconds();
        };
    }
    TimedHost(const TimedHost&) = delete;
    TimedHost& operator=(const TimedHost&) = delete;
};

std::uint64_t runDemonstrationOn(TimedHost& host) {
    auto ds = std::make_unique<DisplayServices>(host.headless);
    host.headless.keyWhenWaiting = ordinaryKey(' ');
    const int status = runDemonstration(*ds);
    if (status != 0 || host.headless.starved || !host.headless.restored)
        return 0;
    return host.headless.pollCount;
}

}  // namespace

std::uint64_t runWholeDemonstration() {
    auto stage = std::make_unique<Stage>();
    stage->host.keyWhenWaiting = ordinaryKey(' ');
    const int status = runDemonstration(stage->ds);
    if (status != 0 || stage->host.starved || !stage->host.restored)
        return 0;
    return stage->host.pollCount;
}

std::uint64_t runWholeDemonstration(DemonstrationTimer& timer) {
    auto host = std::make_unique<TimedHost>();
    host->timer = &timer;
    timer.stretches.clear();
    host->stretchBegan = threadSeconds();
    const std::uint64_t polls = runDemonstrationOn(*host);
    timer.stretches.push_back(threadSeconds() - host->stretchBegan);
    return polls;
}

}  // namespace threebody::bench
