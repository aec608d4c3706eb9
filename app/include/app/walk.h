#pragma once

// One walk through the demonstration on the headless host, as --render, --record and the
// descriptions of the runs take it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/progress.h"
#include "app/trajectory.h"
#include "display/display.h"
#include "driver/demonstration.h"
#include "headless/headless_host.h"
#include "story/grouped_digits.h"

namespace threebody {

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
    // As run k begins, before its first step: where the driver says it stands, with the
    // run's starting state, masses and step, and the world window set for it.
    std::function<void(int run, const Whereabouts&, DisplayServices&)> atRunStart;
    // Told of every step of every run.
    Progress* progress = nullptr;

    explicit DemonstrationWalk(const DemonstrationOptions& options)
        : options_(options), order_(options) {
        steps_.resize(static_cast<std::size_t>(order_.count) + 1);
        for (int k = order_.first; k <= order_.count; ++k)
            steps_[static_cast<std::size_t>(k)] = stepsOfUndisturbedRun(options.catalogue, k);
    }

    const WaitOrder& order() const { return order_; }
    // Where the driver last said the demonstration stands; in a run, its bodies.
    const Whereabouts& where() const { return where_; }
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
        host_.onScreenShown = [this](DisplayServices& ds, const Whereabouts& where) {
            where_ = where;
            if (where.screen == Whereabouts::Screen::run && atRunStart)
                atRunStart(where.sequence, where, ds);
        };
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
    Whereabouts where_{};
};

}  // namespace threebody
