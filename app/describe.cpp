#include "app/describe.h"

#include <charconv>
#include <memory>

#include "app/walk.h"
#include "pictures/output_file.h"
#include "presentation/catalogue.h"

namespace threebody {

namespace {

std::string twoDecimals(double v) {
    char buffer[48];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 2);
    return std::string(buffer, r.ec == std::errc{} ? r.ptr : buffer);
}

std::string linePrefix(double t, int run) {
    std::string line = run > 0 ? "run" + std::to_string(run) + "  " : std::string();
    line.append("t ").append(twoDecimals(t)).append("  ");
    return line;
}

// The first frame that shows step, as the recording merges frames that show the same step.
long long frameShowing(long long step, const FramePace& pace) {
    long long lo = 0, hi = pace.lastFrame();
    while (lo < hi) {
        const long long mid = lo + (hi - lo) / 2;
        if (pace.stepsAt(mid) >= step)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

std::string writeWhole(const std::string& path, const std::string& text) {
    OutputFile out;
    if (std::string problem = out.open(path); !problem.empty())
        return problem;
    if (!out.write(text.data(), text.size()))
        return out.commit();
    return out.commit();
}

}  // namespace

std::string describedLine(const Event& e, int run) {
    return linePrefix(e.t, run).append(e.sentence()).append("\n");
}

std::string runEndLine(double t, const ConservedQuantities& start, const ConservedQuantities& now,
                       int run) {
    return linePrefix(t, run)
        .append("the run ends: ")
        .append(conservedReadout(start, now))
        .append("\n");
}

std::vector<Cue> captionsOnFrames(std::span<const Event> events, const FramePace& pace) {
    const long long last = pace.lastFrame();
    const long long end_ms = 10 * (pace.shownAt_cs(last) + lastFrameHeld_cs);
    // The time of the first frame at or after ms that the recording shows as a frame of its
    // own (the first of those that show one step), or the recording's end. Both searches are
    // on numbers that never fall as the frame grows.
    const auto firstFrame = [&](long long lo, auto&& reached) {
        long long hi = last + 1;
        while (lo < hi) {
            const long long mid = lo + (hi - lo) / 2;
            if (reached(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    };
    const auto frameTimeFrom = [&](long long ms) {
        long long f = firstFrame(0, [&](long long k) { return 10 * pace.shownAt_cs(k) >= ms; });
        if (f > 0 && f <= last && pace.stepsAt(f) == pace.stepsAt(f - 1)) {
            const long long shown = pace.stepsAt(f);
            f = firstFrame(f, [&](long long k) { return pace.stepsAt(k) > shown; });
        }
        return f > last ? end_ms : 10 * pace.shownAt_cs(f);
    };
    std::vector<Cue> cues;
    for (const Event& e : events) {
        const long long start = 10 * pace.shownAt_cs(frameShowing(e.step, pace));
        cues.push_back({start, frameTimeFrom(start + captionShown_ms), e.sentence()});
    }
    // A cue gives way to the next; two on one frame are shown together.
    for (std::size_t i = 0; i + 1 < cues.size(); ++i) {
        if (cues[i + 1].start_ms > cues[i].start_ms && cues[i + 1].start_ms < cues[i].end_ms)
            cues[i].end_ms = cues[i + 1].start_ms;
    }
    return cues;
}

std::string describeRuns(const DescriptionRequest& request, const DemonstrationOptions& options,
                         Progress* progress) {
    DemonstrationWalk walk(options);
    const int count = walk.order().count;
    const int first = walk.order().first;
    if (request.run != 0 && (request.run < first || request.run > count))
        return "there is no run " + std::to_string(request.run) + " to describe";
    if (request.format == DescriptionFormat::vtt && request.run == 0)
        return "captions are of one run: name it (runN), not all";
    const int lastRun = request.run == 0 ? count : request.run;
    const int named = request.run == 0 ? 1 : 0;  // with all runs, each line names its run

    auto detector = std::make_unique<EventDetector>();
    ConservedQuantities atStart{};
    Masses masses{};
    std::string text;
    walk.atRunStart = [&](int run, const Whereabouts& where, DisplayServices& ds) {
        if (request.run != 0 && run != request.run)
            return;
        const RunStart start = runStartOf(where, ds.worldWindow);
        masses = start.masses;
        atStart = conservedQuantities(start.state, masses);
        detector->begin(start);
    };
    // The run's last step, kept for its end: by the time the walk sees that the run has
    // ended, the driver has moved on to the next page.
    double endTime = 0;
    StateVector endState{};
    walk.atRunStep = [&](int run, long long, DisplayServices&) {
        if (request.run != 0 && run != request.run)
            return;
        const Whereabouts& where = walk.where();
        endTime = *where.simTime;
        endState = bodiesOf(where);
        detector->afterStep(endTime, endState);
    };
    std::string problem;
    walk.afterRun = [&](int run, DisplayServices& ds) {
        if (request.run != 0 && run != request.run)
            return;
        if (request.format == DescriptionFormat::vtt) {
            const FramePace pace{request.rate, request.fps, walk.stepsOf(run)};
            const std::vector<Cue> cues = captionsOnFrames(detector->events(), pace);
            text = webVtt(cues);
        } else {
            for (const Event& e : detector->events())
                text += describedLine(e, named * run);
            text +=
                runEndLine(endTime, atStart, conservedQuantities(endState, masses), named * run);
        }
        if (run == lastRun)
            walk.stop(ds, writeWhole(request.path, text));
    };
    walk.progress = progress;
    if (progress != nullptr)
        progress->begin(
            request.run == 0 ? std::string("all runs") : "run" + std::to_string(request.run),
            walk.stepsUpTo(lastRun));
    problem = walk.walk();
    if (progress != nullptr)
        progress->finish();
    return problem;
}

}  // namespace threebody
