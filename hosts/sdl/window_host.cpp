#include "window_host.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include "interactive/host_controls.h"

namespace threebody {
namespace {

using namespace std::chrono_literals;
constexpr auto briefPause = 500ms;

}  // namespace

WindowHost::WindowHost(FrameExchange& exchange, long long stepsPerSecond, bool interactive,
                       bool loop)
    : exchange_(exchange), interactive_(interactive), side_(loop) {
    pacer_.stepsPerSecond = stepsPerSecond;
    exchange_.stepsPerSecond.store(stepsPerSecond);
}

bool WindowHost::framePending(const DisplayServices& ds) const {
    return ds.surfaceGeneration != handedGeneration_;
}

// Hands the surface to the presenter; the caller holds the lock and has checked readiness.
void WindowHost::handOverLocked(DisplayServices& ds, Clock::time_point now) {
    exchange_.frame = ds.surface;
    exchange_.frameFresh = true;
    exchange_.presenterReady.store(false);
    handedGeneration_ = ds.surfaceGeneration;
    nextHandover_ = now + std::chrono::nanoseconds(exchange_.handoverInterval_ns.load());
    wakeMainThread(exchange_);
}

void WindowHost::handOverIfDue(DisplayServices& ds, Clock::time_point now) {
    if (!framePending(ds) || now < nextHandover_ || !exchange_.presenterReady.load())
        return;
    std::lock_guard<std::mutex> lock(exchange_.mutex);
    handOverLocked(ds, now);
}

// Sleeps the program thread until the deadline, or at a key or a fresh break request when
// asked to, handing frames over as they fall due. Ends the program when the window closes, and
// leaves for another screen at a walk key. True when it ended for a step granted while paused.
bool WindowHost::sleepUntil(DisplayServices& ds, Clock::time_point deadline, WakeOn wake) {
    // A break already pending when the sleep began is the break exit's own wait, which the
    // flag must not cut short.
    const bool breakBefore = ds.breakRequested.load();
    std::unique_lock<std::mutex> lock(exchange_.mutex);
    for (;;) {
        if (exchange_.quit.load())
            throw ProgramEnd{0};
        takeWalkRequest(ds);
        if (exchange_.paused.load()) {
            if (wake.step && takeGrantedStep())
                return true;
            holdWhilePausedLocked(ds, lock);
            continue;
        }
        if (wake.newBreak && !breakBefore && ds.breakRequested.load())
            return false;
        if (wake.key && !ds.keys.empty())
            return false;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        auto until = deadline;
        if (framePending(ds) && exchange_.presenterReady.load()) {
            if (now >= nextHandover_) {
                handOverLocked(ds, now);
                continue;
            }
            until = std::min(until, nextHandover_);
        }
        // Otherwise a busy presenter wakes this thread when it is ready again.
        if (until == Clock::time_point::max()) {
            exchange_.programWake.wait(lock);
        } else {
            exchange_.programWake.wait_until(lock, until);
        }
    }
}

// Paused: frames drawn before the pause are still handed over, and otherwise the thread
// sleeps without a deadline until the main thread resumes it (the break chord resumes too),
// closes the window or frees the presenter. Keys wait in the queue meanwhile.
void WindowHost::holdWhilePausedLocked(DisplayServices& ds, std::unique_lock<std::mutex>& lock) {
    const auto now = Clock::now();
    if (framePending(ds) && exchange_.presenterReady.load()) {
        if (now >= nextHandover_) {
            handOverLocked(ds, now);
            return;
        }
        exchange_.programWake.wait_until(lock, nextHandover_);
    } else {
        exchange_.programWake.wait(lock);
    }
    // The time spent paused is not owed to the run.
    pacer_.restart = true;
}

// The window is open before the program starts, and it has no text screen of its own: the
// defaults for entering graphics and clearing the text screen suit it.

void WindowHost::atPoll(DisplayServices& ds) {
    if (exchange_.quit.load())
        throw ProgramEnd{0};
    publishTime(ds);
    takeWalkRequest(ds);
    auto now = Clock::now();
    handOverIfDue(ds, now);
    if (exchange_.paused.load()) {
        // A step granted while paused is this poll's; it owes no pacing.
        if (sleepUntil(ds, now, {.step = true})) {
            pacer_.restart = true;
            return;
        }
        now = Clock::now();
    }
    if (const long long rate = exchange_.stepsPerSecond.load(std::memory_order_relaxed);
        rate != pacer_.stepsPerSecond) {
        pacer_.stepsPerSecond = rate;
        pacer_.restart = true;
    }
    const auto until = pacePoll(pacer_, now);
    // A key cuts the wait short, so that even a slow rate answers at once; the steps that
    // follow wait the longer, and the rate holds.
    if (until > now && sleepUntil(ds, until, {.key = true, .newBreak = true, .step = true}))
        pacer_.restart = true;
}

void WindowHost::waitForInput(DisplayServices& ds) {
    // With the loop the credits wait no longer than the idle time, then start again.
    const auto deadline = closing_ ? Clock::time_point::max() : side_.loopDeadline();
    sleepUntil(ds, deadline, {.key = true, .newBreak = true});
    // Time spent waiting for a key is not owed to the run that follows.
    pacer_.restart = true;
    if (!closing_ && ds.keys.empty() && !ds.breakRequested.load() &&
        side_.loopIdleOver(Clock::now()))
        throw ScreenJump{Whereabouts::Screen::title, 0};
}

void WindowHost::pauseBeforeClosingPrompt(DisplayServices& ds) {
    closing_ = true;
    sleepUntil(ds, Clock::now() + briefPause, {});
    pacer_.restart = true;
}

void WindowHost::reportError(std::string_view message) {
    std::cerr << "threebody: " << message << std::endl;
}

void WindowHost::restoreDisplay(DisplayServices&) {
    // The main thread hides the window now and closes it once the program thread has
    // finished.
    exchange_.displayReleased.store(true);
    wakeMainThread(exchange_);
}

// The read-out's time, for the main thread: the running sum at this poll, that is after the
// step just drawn.
void WindowHost::publishTime(DisplayServices&) {
    const Whereabouts& where = side_.where();
    const double* simTime = where.simTime;
    if (simTime != nullptr && *simTime != position_.time) {
        position_.time = *simTime;
        // In a run a new time is a step just taken: one poll a step.
        if (where.screen == Whereabouts::Screen::run) {
            followStep();
            position_.hasConserved = exchange_.readoutShown.load(std::memory_order_relaxed);
            if (position_.hasConserved) {
                position_.conservedAtStart = live_.conservedAtStart();
                position_.conservedNow = live_.conservedNow(where);
            }
        }
        exchange_.position.publish(position_);
    }
}

void WindowHost::followStep() {
    const Whereabouts& where = side_.where();
    const bool describing = exchange_.describing.load(std::memory_order_relaxed);
    const bool sounding =
        exchange_.sounding.load(std::memory_order_relaxed) && exchange_.soundFeed != nullptr;
    const std::span<const Event> fresh = live_.afterStep(where, describing || sounding);
    bool told = false;
    for (const Event& e : fresh)
        told = exchange_.events.put(e) || told;  // a full ring loses the event's news only
    if (told)
        wakeMainThread(exchange_);
    if (!sounding) {
        soundBegun_ = false;
        return;
    }
    if (!soundBegun_) {
        soundBegun_ = true;
        exchange_.soundFeed->put(live_.soundStart());
    }
    exchange_.soundFeed->put(live_.soundStep(
        where, exchange_.stepsPerSecond.load(std::memory_order_relaxed), !fresh.empty()));
}

bool WindowHost::takeGrantedStep() {
    long long granted = exchange_.stepsGranted.load();
    while (granted > 0) {
        if (exchange_.stepsGranted.compare_exchange_weak(granted, granted - 1))
            return true;
    }
    return false;
}

// A walk key pressed in the window: the screen it leads to from here, if any, replaces the
// one shown. Keys typed before it belonged to the screen left. Not once the program is
// closing or the break is on its way.
void WindowHost::takeWalkRequest(DisplayServices& ds) {
    if (exchange_.walkRequest.load(std::memory_order_relaxed) < 0)
        return;
    const int key = exchange_.walkRequest.exchange(-1);
    if (key < 0 || closing_ || ds.breakRequested.load() || ds.mode != DisplayMode::graphics)
        return;
    const std::optional<ScreenJump> to = side_.walk(static_cast<WalkKey>(key));
    if (!to)
        return;
    ds.keys.clear();
    exchange_.heldRun.store(0);
    exchange_.stepsGranted.store(0);
    wakeMainThread(exchange_);
    throw *to;
}

// A run's end held: the program waits with its last picture handed over, as paused, until
// the main thread lets it go on, a walk key leads elsewhere, the break comes or the window
// closes. Keys typed meanwhile wait in the queue for the next screen.
void WindowHost::holdRunEnd(DisplayServices& ds, int run) {
    exchange_.heldRun.store(run);
    wakeMainThread(exchange_);
    {
        std::unique_lock<std::mutex> lock(exchange_.mutex);
        while (exchange_.heldRun.load() != 0 && !ds.breakRequested.load()) {
            if (exchange_.quit.load())
                throw ProgramEnd{0};
            takeWalkRequest(ds);
            holdWhilePausedLocked(ds, lock);
        }
    }
    exchange_.heldRun.store(0);
    wakeMainThread(exchange_);
}

void WindowHost::screenShown(DisplayServices& ds, const Whereabouts& where) {
    side_.shown(where, Clock::now());
    if (where.screen == Whereabouts::Screen::run) {
        live_.begin(where, ds.worldWindow);
        soundBegun_ = false;
    }
    const ShownPosition before = position_;
    position_ = {where.screen, where.sequence, where.sequenceCount,
                 where.simTime != nullptr ? *where.simTime : position_.time, where.endTime};
    position_.runsEnded = before.runsEnded;
    position_.endedRun = before.endedRun;
    position_.endedAt = before.endedAt;
    if (where.screen == Whereabouts::Screen::runEnded) {
        ++position_.runsEnded;
        position_.endedRun = where.sequence;
        position_.endedAt = position_.time;
    }
    exchange_.position.publish(position_);
    wakeMainThread(exchange_);
    if (const auto k = static_cast<std::size_t>(where.sequence);
        where.screen == Whereabouts::Screen::run && k < runStartNews_.size() &&
        !runStartNews_[k].empty())
        tellInTitle(runStartNews_[k]);
    if (where.screen == Whereabouts::Screen::runEnded && exchange_.hold.load())
        holdRunEnd(ds, where.sequence);
}

void runProgram(DisplayServices& ds, const std::function<int(DisplayServices&)>& program,
                FrameExchange& ex, int& status) {
    try {
        status = program(ds);
    } catch (const ProgramEnd& end) {
        status = end.status;
    } catch (const std::exception& e) {
        std::cerr << "threebody: " << e.what() << std::endl;
        status = 1;
    } catch (...) {
        std::cerr << "threebody: the program stopped on an unexpected error" << std::endl;
        status = 1;
    }
    markFinished(ex);
    wakeMainThread(ex);
}

void WindowHost::tellInTitle(std::string news) {
    {
        const std::lock_guard<std::mutex> lock(exchange_.mutex);
        exchange_.news = std::move(news);
        exchange_.newsStays = false;
    }
    wakeMainThread(exchange_);
}

}  // namespace threebody
