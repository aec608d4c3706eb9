#include "frame_exchange.h"

#include <SDL_events.h>

namespace threebody {

void wakeMainThread(FrameExchange& ex) {
    std::lock_guard<std::mutex> lock(ex.mainWakeMutex);
    if (!ex.mainWakeOpen)
        return;
    SDL_Event event{};
    event.type = ex.wakeEvent;
    SDL_PushEvent(&event);
}

void stopWakingMainThread(FrameExchange& ex) {
    std::lock_guard<std::mutex> lock(ex.mainWakeMutex);
    ex.mainWakeOpen = false;
}

void wakeProgramThread(FrameExchange& ex) {
    // Taking the lock orders this wake after the sleeper's last look at its condition.
    { std::lock_guard<std::mutex> lock(ex.mutex); }
    ex.programWake.notify_all();
}

void requestQuit(FrameExchange& ex) {
    ex.quit.store(true);
    { std::lock_guard<std::mutex> lock(ex.mutex); }
    ex.programWake.notify_all();
    ex.endWake.notify_all();
}

void markFinished(FrameExchange& ex) {
    {
        std::lock_guard<std::mutex> lock(ex.mutex);
        ex.finished.store(true);
    }
    ex.endWake.notify_all();
}

bool takeFrame(FrameExchange& ex, Surface& frame) {
    std::lock_guard<std::mutex> lock(ex.mutex);
    if (!ex.frameFresh)
        return false;
    frame = ex.frame;
    ex.frameFresh = false;
    return true;
}

void presenterDone(FrameExchange& ex) {
    ex.presenterReady.store(true);
    wakeProgramThread(ex);
}

bool waitForProgramEnd(FrameExchange& ex, std::chrono::nanoseconds grace) {
    using Clock = std::chrono::steady_clock;
    auto giveUpAt = Clock::time_point::max();
    std::unique_lock<std::mutex> lock(ex.mutex);
    while (!ex.finished.load()) {
        // A program that has given the display back finishes at once; one asked to quit
        // gets until its next poll, within the grace.
        if (ex.quit.load() && giveUpAt == Clock::time_point::max())
            giveUpAt = Clock::now() + grace;
        if (giveUpAt == Clock::time_point::max()) {
            ex.endWake.wait(lock);
        } else if (ex.endWake.wait_until(lock, giveUpAt) == std::cv_status::timeout) {
            return ex.finished.load();
        }
    }
    return true;
}

}  // namespace threebody
