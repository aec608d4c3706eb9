#include "app/render.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/describe.h"
#include "app/screen_names.h"
#include "app/trajectory.h"
#include "app/walk.h"
#include "display/display.h"
#include "driver/demonstration.h"
#include "headless/headless_host.h"
#include "pictures/gif_writer.h"
#include "pictures/output_file.h"
#include "pictures/png_writer.h"
#include "presentation/catalogue.h"
#include "presentation/run_loop.h"
#include "story/grouped_digits.h"

namespace threebody {

std::string renderScreen(const std::string& screen, const std::string& path, int scale,
                         const DemonstrationOptions& options, Progress* progress) {
    const bool all = screen == "all";
    DemonstrationWalk walk(options);
    const WaitOrder& order = walk.order();
    // The last run the walk goes through before it has what it draws.
    int lastRun = order.count;
    if (!all) {
        const std::optional<ScreenName> name = findScreen(screen, order.count);
        if (!name || (order.firstPage == 0 && !shownFromSequence(*name, order.first)) ||
            (name->kind == ScreenName::Kind::introduction && !order.intro))
            return "no screen '" + screen + "' in this demonstration";
        if (name->kind == ScreenName::Kind::page)
            lastRun = name->sequence - 1;
        else if (name->kind == ScreenName::Kind::run)
            lastRun = name->sequence;
        else if (name->kind != ScreenName::Kind::credits)
            lastRun = 0;
    }
    if (all) {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            return "cannot write into '" + path + "': " + std::strerror(errno);
        if (!S_ISDIR(st.st_mode))
            return "cannot write into '" + path + "': " + std::strerror(ENOTDIR);
    }
    const auto wanted = [&](const std::string& name) { return all || name == screen; };
    // Every page, every run and the credits; the title and the introduction unless skipped.
    const std::size_t wantedCount =
        all ? order.firstPage + 2 * static_cast<std::size_t>(order.count - order.first + 1) + 1 : 1;
    const auto fileFor = [&](const std::string& name) {
        return all ? path + "/" + name + ".png" : path;
    };

    std::size_t written = 0;
    const auto write = [&](const std::string& name, const Surface& surface, DisplayServices& ds) {
        if (std::string problem = writePng(surface, fileFor(name), scale); !problem.empty())
            walk.stop(ds, problem);
        if (++written == wantedCount)
            walk.stop(ds);
    };
    // A run's final picture, kept from its last poll until its step count is confirmed.
    auto runPicture = std::make_unique<Surface>();
    walk.atPage = [&](std::size_t wait, DisplayServices& ds) {
        if (const std::string name = order.screenAt(wait); wanted(name))
            write(name, ds.surface, ds);
    };
    walk.atRunStep = [&](int run, long long step, DisplayServices& ds) {
        if (step == walk.stepsOf(run) && wanted("run" + std::to_string(run)))
            *runPicture = ds.surface;
    };
    walk.afterRun = [&](int run, DisplayServices& ds) {
        if (const std::string name = "run" + std::to_string(run); wanted(name))
            write(name, *runPicture, ds);
    };
    walk.progress = progress;
    if (progress != nullptr)
        progress->begin(screen, walk.stepsUpTo(lastRun));
    std::string problem = walk.walk();
    if (progress != nullptr)
        progress->finish();
    return problem;
}

long long FramePace::stepsAt(long long frame) const {
    // frame * rate stays far inside 64 bits: frames number at most runSteps * fps + 1.
    const long long steps = frame * rate / fps;
    return steps < runSteps ? steps : runSteps;
}

long long FramePace::lastFrame() const {
    // The smallest k with k * rate / fps >= runSteps.
    return (runSteps * fps + rate - 1) / rate;
}

long long FramePace::shownAt_cs(long long frame) const {
    return (200 * frame + fps) / (2 * fps);
}

std::string recordRun(const Recording& recording, const DemonstrationOptions& options,
                      Progress* progress, const std::string& captionsPath) {
    DemonstrationWalk walk(options);
    const SequenceRecord* record =
        findSequence(options.catalogue, static_cast<double>(recording.run));
    if (record == nullptr || recording.run < walk.order().first)
        return "there is no run " + std::to_string(recording.run) + " to record";
    if (recording.rate < 1 || recording.fps < 1)
        return "the pace must be at least a step and a frame a second";

    const FramePace pace{recording.rate, recording.fps, walk.stepsOf(recording.run)};
    const long long last = pace.lastFrame();

    GifRecording gif;
    if (std::string problem = gif.begin(recording.path, recording.scale); !problem.empty())
        return problem;

    // Room for the run's first picture, made before the walk so that nothing is allocated
    // while the program runs.
    HeadlessHost scratchHost;
    auto scratch = std::make_unique<DisplayServices>(scratchHost);

    // The captions' events, found as the run goes; the file opened now, so that a folder that
    // cannot take it is said before the run.
    const bool captioned = !captionsPath.empty();
    auto detector = captioned ? std::make_unique<EventDetector>() : nullptr;
    OutputFile captions;
    if (captioned) {
        if (std::string problem = captions.open(captionsPath); !problem.empty()) {
            gif.abandon();
            return problem;
        }
        walk.atRunStart = [&](int run, const Whereabouts& where, DisplayServices& ds) {
            if (run == recording.run)
                detector->begin(runStartOf(where, ds.worldWindow));
        };
    }

    long long frame = 0;  // the next frame to add
    const auto add = [&](const Surface& surface, DisplayServices& ds) {
        // Frames that show the same step are one frame, shown for their time together.
        long long next = frame + 1;
        while (next <= last && pace.stepsAt(next) == pace.stepsAt(frame))
            ++next;
        const long long delay =
            frame == last ? lastFrameHeld_cs : pace.shownAt_cs(next) - pace.shownAt_cs(frame);
        if (std::string problem = gif.addFrame(surface, static_cast<int>(delay)); !problem.empty())
            walk.stop(ds, problem);
        frame = next;
    };
    walk.atRunStep = [&](int run, long long step, DisplayServices& ds) {
        if (run != recording.run)
            return;
        if (detector != nullptr)
            detector->afterStep(*walk.where().simTime, bodiesOf(walk.where()));
        if (step == 1) {
            // The run clears the viewport and rings the starting positions before its first
            // step, with no poll in between: that picture is made again here, on a copy.
            scratch->surface = ds.surface;
            scratch->mode = ds.mode;
            scratch->viewport = ds.viewport;
            scratch->worldWindow = ds.worldWindow;
            clearScreen(*scratch);
            for (int body = 0; body < 3; ++body)
                drawCircle(*scratch, static_cast<float>(record->initialState[body]),
                           static_cast<float>(record->initialState[3 + body]), discRadius,
                           bodyColour[body]);
            add(scratch->surface, ds);
        }
        while (frame <= last && pace.stepsAt(frame) == step)
            add(ds.surface, ds);
    };
    walk.afterRun = [&](int run, DisplayServices& ds) {
        if (run != recording.run)
            return;
        if (frame != last + 1)
            walk.stop(ds, "the recording of run " + std::to_string(run) + " is missing frames");
        if (std::string problem = gif.finish(); !problem.empty() || !captioned)
            walk.stop(ds, problem);
        const std::string text = webVtt(captionsOnFrames(detector->events(), pace));
        captions.write(text.data(), text.size());
        walk.stop(ds, captions.commit());
    };
    walk.progress = progress;
    if (progress != nullptr)
        progress->begin("run" + std::to_string(recording.run), walk.stepsUpTo(recording.run));
    std::string problem = walk.walk();
    if (progress != nullptr)
        progress->finish();
    return problem;
}

}  // namespace threebody
