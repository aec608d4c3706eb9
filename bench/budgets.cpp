#include "budgets.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "app/render.h"
#include "describe/events.h"
#include "presentation/run_loop.h"
#include "workload.h"

#ifdef THREEBODY_OUTSIDE_BARE_LOOP
// A bare loop written and kept outside the project, compiled in with the same flags.
extern "C" void outsideBareSteps(double state[12], double m1, double m2, double m3, double stepSize,
                                 long long steps);
#endif

extern char** environ;

namespace threebody::bench {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// What a time ratio may reach on a busy machine: memory-bound work (pictures, the run loop's
// drawing) slows more than the bare loop's arithmetic when every core copies memory, but not
// threefold; a regression worth failing for does.
constexpr double busyRatio = 3.0;

// Eleven blocked waits (title, introduction, eight pages, credits) cut it into twelve.
constexpr std::size_t demonstrationStretches = 12;

template <class F>
double secondsOf(F&& work) {
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

// The fastest time seen for one piece of work: the rounds that a busy machine slowed down
// are passed over.
struct Fastest {
    double seconds = infinity;
    void take(double s) { seconds = std::min(seconds, s); }
};

bool sameBits(const StateVector& a, const double* b) {
    return std::memcmp(a.data(), b, sizeof(double) * stateSize) == 0;
}

struct Figures {
    std::array<Fastest, runCount> bare, outside, steps, loop;
    // The run loop again, its events found after every step, as a host that describes does.
    std::array<Fastest, runCount> described;
    EventDetector detector;
    // The demonstration in stretches from one blocked wait to the next (the start-up, the
    // title, the introduction, each narration page with the run after it, the credits).
    std::array<Fastest, demonstrationStretches> demonstration;
    std::vector<std::string> faults;
    // Each fault once, however many rounds see it.
    void fault(const std::string& what) {
        if (std::find(faults.begin(), faults.end(), what) == faults.end())
            faults.push_back(what);
    }
};

template <std::size_t N>
double total(const std::array<Fastest, N>& f) {
    double sum = 0;
    for (const Fastest& x : f)
        sum += x.seconds;
    return sum;
}

void measureRun(int k, Stage& stage, Figures& fig) {
    const long long n = stepsOfRun(k);
    const std::size_t i = static_cast<std::size_t>(k - 1);

    BareRun bare = bareStartOfRun(k);
    fig.bare[i].take(secondsOf([&] { bareSteps(bare, n); }));

    Dynamics d = startOfRun(k);
    fig.steps[i].take(secondsOf([&] {
        for (long long s = 0; s < n; ++s)
            rk4Step(d);
    }));
    if (!sameBits(d.state, bare.state))
        fig.fault("the bare loop and rk4Step part in run " + std::to_string(k));

#ifdef THREEBODY_OUTSIDE_BARE_LOOP
    BareRun outside = bareStartOfRun(k);
    fig.outside[i].take(secondsOf([&] {
        outsideBareSteps(outside.state, outside.m1, outside.m2, outside.m3, outside.stepSize, n);
    }));
    if (!sameBits(d.state, outside.state))
        fig.fault("the outside bare loop and rk4Step part in run " + std::to_string(k));
#endif

    loadRun(stage, k);
    const std::uint64_t pollsBefore = stage.host.pollCount;
    fig.loop[i].take(secondsOf([&] { runSequence(stage.ds, stage.ps); }));
    if (stage.host.pollCount - pollsBefore != static_cast<std::uint64_t>(n) ||
        stage.ps.dynamics.state != d.state)
        fig.fault("the run loop did not make run " + std::to_string(k) + "'s steps");

    // Beside it, the same run with its description on: the detector told of every poll.
    EventDetector& detector = fig.detector;
    loadRun(stage, k);
    const RunStart start{stage.ps.dynamics.state,    stage.ps.dynamics.masses,
                         stage.ps.dynamics.stepSize, stage.ds.worldWindow.x1,
                         stage.ds.worldWindow.y1,    stage.ds.worldWindow.x2,
                         stage.ds.worldWindow.y2};
    detector.begin(start);
    ProgramState& ps = stage.ps;
    stage.host.onPoll = [&ps, &detector](DisplayServices&) {
        detector.afterStep(ps.simTime, ps.dynamics.state);
    };
    fig.described[i].take(secondsOf([&] { runSequence(stage.ds, stage.ps); }));
    stage.host.onPoll = nullptr;
    if (stage.ps.dynamics.state != d.state)
        fig.fault("the described run loop did not make run " + std::to_string(k) + "'s steps");
}

// One run of the program: its processor time (user and system) and its peak resident memory.
struct ProgramRun {
    bool ok = false;
    double seconds = 0.0;
    long peakKiB = 0;
};

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ProgramRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    const auto secondsOf = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    run.ok = true;
    run.seconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// The program's pictures and recordings, timed in this process as the walk they are held to
// is, each the fastest of the rounds; the peak memory of the program itself, the largest seen.
struct ProgramFigures {
    // A whole walk of one round, held to the program's walks, which are whole too: a sum of
    // each stretch's fastest would be a walk no round made.
    Fastest walk;
    Fastest renderRun8, recordRun8, renderAll;
    long renderPeakKiB = 0, recordPeakKiB = 0;
    std::uintmax_t recordBytes = 0;
};

void measureWalks(const std::filesystem::path& dir, ProgramFigures& pf, Figures& fig) {
    std::error_code ec;
    std::string failure;
    pf.renderRun8.take(secondsOf([&] { failure = renderScreen("run8", dir / "run8.png", 1); }));
    if (!failure.empty())
        fig.fault("--render run8 failed: " + failure);
    Recording recording;
    recording.run = 8;
    recording.path = dir / "run8.gif";
    pf.recordRun8.take(secondsOf([&] { failure = recordRun(recording); }));
    if (!failure.empty())
        fig.fault("--record run8 failed: " + failure);
    pf.recordBytes = std::filesystem::file_size(dir / "run8.gif", ec);
    std::filesystem::create_directories(dir / "all", ec);
    pf.renderAll.take(secondsOf([&] { failure = renderScreen("all", dir / "all", 1); }));
    if (!failure.empty())
        fig.fault("--render all failed: " + failure);
}

void measureMemory(const std::string& program, const std::filesystem::path& dir, ProgramFigures& pf,
                   Figures& fig) {
    const ProgramRun render = runProgram(program, {"--render", "run8", "-o", dir / "p-run8.png"});
    const ProgramRun record = runProgram(program, {"--record", "run8", "-o", dir / "p-run8.gif"});
    if (!render.ok)
        fig.fault("'" + program + " --render run8' failed");
    if (!record.ok)
        fig.fault("'" + program + " --record run8' failed");
    pf.renderPeakKiB = std::max(pf.renderPeakKiB, render.peakKiB);
    pf.recordPeakKiB = std::max(pf.recordPeakKiB, record.peakKiB);
}

struct Report {
    std::ostream& out;
    // Each time ratio is held to its budget, or on a busy machine to at least busyRatio.
    bool busyMachine = false;
    bool allMet = true;
    void ratio(const char* what, double value, double limit) {
        budget(what, value, busyMachine ? std::max(limit, busyRatio) : limit, "x");
    }
    void budget(const char* what, double value, double limit, const char* unit) {
        const bool met = value <= limit;
        allMet = allMet && met;
        char line[200];
        std::snprintf(line, sizeof line, "%-4s %-46s %9.3f %-4s (at most %.3f)\n",
                      met ? "ok" : "MISS", what, value, unit, limit);
        out << line;
    }
    void seconds(const char* what, double s) {
        char line[200];
        std::snprintf(line, sizeof line, "     %-46s %9.3f s\n", what, s);
        out << line;
    }
    void figure(const char* what, double stepsPerSecond) {
        char line[200];
        std::snprintf(line, sizeof line, "     %-46s %9.0f steps/s\n", what, stepsPerSecond);
        out << line;
    }
};

}  // namespace

int checkBudgets(const BudgetOptions& options, std::ostream& out) {
    Figures fig;
    auto stage = makeStage();
    // Each run's bare loop, steps alone and run loop are measured at the demonstration's page
    // before that run, so that all four figures of a run are taken within a moment.
    struct AtPage {
        Stage& stage;
        Figures& fig;
    } atPage{*stage, fig};
    DemonstrationTimer timer;
    timer.context = &atPage;
    timer.atWait = [](void* context, std::size_t wait) {
        auto& a = *static_cast<AtPage*>(context);
        if (wait >= 2 && wait < 2 + runCount)
            measureRun(static_cast<int>(wait) - 1, a.stage, a.fig);
    };
    timer.stretches.reserve(2 * demonstrationStretches);
    bool demonstrationEnded = true;
    ProgramFigures pf;
    const auto dir =
        std::filesystem::temp_directory_path() / ("threebody-bench-" + std::to_string(getpid()));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int round = 0; round < options.rounds; ++round) {
        // The program's own walks are timed in the same rounds as the walk they are held to.
        measureWalks(dir, pf, fig);
        if (round == 0 && !options.renderProgram.empty())
            measureMemory(options.renderProgram, dir, pf, fig);
        demonstrationEnded = demonstrationEnded && runWholeDemonstration(timer) != 0;
        if (timer.stretches.size() != demonstrationStretches) {
            fig.fault("the demonstration did not wait once on each of its eleven pages");
            continue;
        }
        double wholeWalk = 0.0;
        for (std::size_t i = 0; i < demonstrationStretches; ++i) {
            fig.demonstration[i].take(timer.stretches[i]);
            wholeWalk += timer.stretches[i];
        }
        pf.walk.take(wholeWalk);
    }
    if (!demonstrationEnded)
        fig.fault("the demonstration did not reach its normal end");

    const double steps = static_cast<double>(stepsOfDemonstration());
    const double bare = total(fig.bare), rk4 = total(fig.steps), loop = total(fig.loop);
    const double demonstration = total(fig.demonstration);

    Report report{out, options.busyMachine};
    if (options.busyMachine)
        out << "On a busy machine: each time ratio may reach " << busyRatio << " x.\n";
    out << "Fastest of " << options.rounds << " rounds over the " << stepsOfDemonstration()
        << " steps of the eight runs:\n";
    report.figure("bare loop", steps / bare);
#ifdef THREEBODY_OUTSIDE_BARE_LOOP
    const double outside = total(fig.outside);
    report.figure("bare loop kept outside the project", steps / outside);
#endif
    report.figure("rk4Step", steps / rk4);
    report.figure("run loop (runSequence, headless)", steps / loop);
    report.figure("whole demonstration (headless, unpaced)", steps / demonstration);
    const double described = total(fig.described);
    report.figure("run loop with its events found", steps / described);

    report.ratio("rk4Step / bare loop", rk4 / bare, 1.10);
#ifdef THREEBODY_OUTSIDE_BARE_LOOP
    report.ratio("rk4Step / bare loop kept outside", rk4 / outside, 1.10);
#endif
    report.ratio("run-loop iteration / rk4Step", loop / rk4, 1.5);
    report.ratio("whole demonstration / its steps alone", demonstration / rk4, 1.6);
    report.ratio("run loop described / run loop", described / loop, 1.05);

    const double walk = pf.walk.seconds;
    report.seconds("one headless walk", walk);
    report.seconds("--render run8", pf.renderRun8.seconds);
    report.seconds("--record run8", pf.recordRun8.seconds);
    report.seconds("--render all", pf.renderAll.seconds);
    report.ratio("--render run8 / one headless walk", pf.renderRun8.seconds / walk, 1.3);
    // Nineteen pictures at zlib's default level, which keeps the files small for the people
    // who keep them, cost about a third of a walk on top of it.
    report.ratio("--render all / one headless walk", pf.renderAll.seconds / walk, 1.6);
    report.ratio("--record run8 / --render run8", pf.recordRun8.seconds / pf.renderRun8.seconds,
                 3.0);
    report.budget("file of --record run8", static_cast<double>(pf.recordBytes) / (1024.0 * 1024.0),
                  2.0, "MiB");
    if (!options.renderProgram.empty()) {
        report.budget("peak memory of the program's --render run8",
                      static_cast<double>(pf.renderPeakKiB) / 1024.0, 20.0, "MiB");
        report.budget("peak memory of the program's --record run8",
                      static_cast<double>(pf.recordPeakKiB) / 1024.0, 32.0, "MiB");
    }
    std::filesystem::remove_all(dir, ec);

    for (const std::string& fault : fig.faults)
        out << "FAULT " << fault << '\n';
    return report.allMet && fig.faults.empty() ? 0 : 1;
}

}  // namespace threebody::bench
