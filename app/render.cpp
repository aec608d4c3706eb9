#include "app/render.h"
#include "story/grouped_digits.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/screen_names.h"
#include "app/trajectory.h"
#include "display/display.h"
#include "driver/demonstration.h"
#include "headless/headless_host.h"
#include "pictures/gif_writer.h"
#include "pictures/png_writer.h"
#include "presentation/catalogue.h"
#include "presentation/run_loop.h"
#include "story/grouped_digits.h"

namespace threebody {

namespace {

// The waits of a user who answers every page at once: the title and the introduction (unless
// the demonstration starts at a later sequence), then the narration page before each run, then
// the credits.
struct WaitOrder {
    int first = 1;  // the first sequence shown
    int count = 0;  // the demonstration's sequences
    bool intro = true;
    std::size_t firstPage = 2;

    explicit WaitOrder(const DemonstrationOptions& options)
        : count(static_cast<int>(options.catalogue.sequences.size())),
          intro(options.catalogue.hasIntroduction),
          firstPage(intro ? 2 : 1) {
        // As the demonstration takes it: a number outside its sequences starts at the title.
        const int n = options.firstSequence.value_or(0);
        if (n >= 1 && n <= count) {
            first = n;
            firstPage = 0;
        }
    }
    // The sequence whose page the wait is, or 0 for none.
    int pageAt(std::size_t wait) const {
        if (wait < firstPage || wait >= firstPage + static_cast<std::size_t>(count - first + 1))
            return 0;
        return first + static_cast<int>(wait - firstPage);
    }
    std::size_t creditsWait() const {
        return firstPage + static_cast<std::size_t>(count - first + 1);
    }

    std::string screenAt(std::size_t wait) const {
        if (const int page = pageAt(wait))
            return "page" + std::to_string(page);
        if (wait == creditsWait())
            return "credits";
        return wait == 0 ? "title" : "intro";
    }
};

// One walk through the demonstration on the headless host, the space bar pressed on every
// page, reporting the pages and the steps of each run as they come. What it is told about
// follows from the order of polls: a page polls once before it waits and once to take the
// key, then its run polls once after every step; the run's final picture is the surface at
// its last poll, as the next page clears the viewport before it first polls. A run's step
// count is known before it starts, and checked when the next page waits.
class DemonstrationWalk {
  public:
    // At each page's wait, with the page on the surface.
    std::function<void(std::size_t wait, DisplayServices&)> atPage;
    // At the poll of run k (1..8) after step s (1 to the run's steps).
    std::function<void(int run, long long step, DisplayServices&)> atRunStep;
    // When run k has been seen to end after its steps, before the next page's atPage.
    std::function<void(int run, DisplayServices&)> afterRun;
    // Told of every step of every run.
    Progress* progress = nullptr;

    explicit DemonstrationWalk(const DemonstrationOptions& options)
        : options_(options), order_(options) {
        steps_.resize(static_cast<std::size_t>(order_.count) + 1);
        for (int k = order_.first; k <= order_.count; ++k)
            steps_[static_cast<std::size_t>(k)] = stepsOfUndisturbedRun(options.catalogue, k);
    }

    const WaitOrder& order() const { return order_; }
    long long stepsOf(int run) const { return steps_[static_cast<std::size_t>(run)]; }
    // The steps of the runs shown up to and including run last.
    long long stepsUpTo(int last) const {
        long long sum = 0;
        for (int k = order_.first; k <= last && k <= order_.count; ++k)
            sum += stepsOf(k);
        return sum;
    }

    // Ends the walk from a callback: with a problem to report, or none when all is done.
    [[noreturn]] void stop(DisplayServices& ds, std::string problem = {}) {
        stopped_ = true;
        problem_ = std::move(problem);
        endProgram(ds);
    }

    // Returns the empty text when the walk was stopped with no problem.
    std::string walk() {
        host_.keyWhenWaiting = ordinaryKey(' ');
        host_.onWait = [this](DisplayServices& ds) { onWait(ds); };
        host_.onPoll = [this](DisplayServices& ds) {
            if (run_ == 0 || host_.pollCount < runFirstPoll_)
                return;
            const auto step = static_cast<long long>(host_.pollCount - runFirstPoll_) + 1;
            if (step > stepsOf(run_))
                return;
            if (progress != nullptr)
                progress->step();
            if (atRunStep)
                atRunStep(run_, step, ds);
        };
        auto ds = std::make_unique<DisplayServices>(host_);
        const int status = runDemonstration(*ds, options_);
        if (stopped_)
            return problem_;
        return "the demonstration ended (status " + std::to_string(status) +
               ") before the walk was done";
    }

  private:
    void onWait(DisplayServices& ds) {
        const std::size_t wait = waits_++;
        const std::uint64_t poll = host_.pollCount;
        if (run_ != 0) {
            const auto made = static_cast<long long>(poll - runFirstPoll_);
            if (made != stepsOf(run_)) {
                stop(ds, "run " + std::to_string(run_) + " made " + groupedDigits(made) +
                             " steps on the headless host where " + groupedDigits(stepsOf(run_)) +
                             " were expected");
            }
            if (afterRun)
                afterRun(run_, ds);
            run_ = 0;
        }
        if (atPage)
            atPage(wait, ds);
        if (const int page = order_.pageAt(wait)) {
            run_ = page;
            // This poll, then the one that takes the key; the run's first step polls next.
            runFirstPoll_ = poll + 2;
        }
    }

    DemonstrationOptions options_;
    WaitOrder order_;
    HeadlessHost host_;
    std::vector<long long> steps_;  // of each run, by its number
    std::size_t waits_ = 0;
    int run_ = 0;  // the run going on, 0 for none
    std::uint64_t runFirstPoll_ = 0;
    bool stopped_ = false;
    std::string problem_;
};

}  // namespace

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
                      Progress* progress) {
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
        walk.stop(ds, gif.finish());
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
