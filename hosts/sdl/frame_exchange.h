#pragma once

// What the program thread and the main thread share: the frame handed from one to the other,
// the flags that end the program, and the two ways of waking each other. The mutex guards the
// frame and both sleeps; the keys and the break flag travel through DisplayServices' own
// atomics.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "describe/events.h"
#include "display/display.h"
#include "interactive/live_run.h"
#include "interactive/spsc_ring.h"
#include "shared_position.h"

namespace threebody {

struct FrameExchange {
    std::mutex mutex;
    // The program thread sleeps on this; keys, the presenter and the end wake it.
    std::condition_variable programWake;
    // The main thread sleeps on this once the window has stopped taking events, until the
    // program thread has finished.
    std::condition_variable endWake;

    Surface frame{};
    bool frameFresh = false;
    // News for the title, taken by the main thread; one that stays stands until other news.
    std::string news;
    bool newsStays = false;
    // Cleared at a handover, set again once the presenter has shown that frame; one frame is
    // in flight at a time.
    std::atomic<bool> presenterReady{true};
    // The shortest time between two handovers.
    std::atomic<long long> handoverInterval_ns{16'666'667};

    // The playback controls, set by the main thread: the program holds at its next poll
    // while paused, and paces its steps at stepsPerSecond (0 unpaced).
    std::atomic<bool> paused{false};
    std::atomic<long long> stepsPerSecond{0};

    // The classroom controls. Set by the main thread: whether a run's end is held, a walk
    // key (a WalkKey, or -1) and steps granted while paused, which the program thread takes
    // at its polls. Set by the program thread: the run whose end is held (0 for none; the
    // main thread clears it to go on) and where it stands, for the title's read-out.
    std::atomic<bool> hold{false};
    std::atomic<int> walkRequest{-1};
    std::atomic<long long> stepsGranted{0};
    std::atomic<int> heldRun{0};
    SharedPosition position;
    // What the bodies do. Set by the main thread: whether the program thread follows the
    // run's events, feeds its sound and publishes the conserved quantities for the read-out.
    // Set by the program thread: the events it found, for the title.
    std::atomic<bool> describing{false};
    std::atomic<bool> sounding{false};
    std::atomic<bool> readoutShown{false};
    SpscRing<Event, 256> events;
    // The audio's feed, filled by the program thread while sounding.
    SoundFeed* soundFeed = nullptr;
    // The window was closed or a signal came: the program thread ends at its next poll.
    std::atomic<bool> quit{false};
    // The program has given the display back; it finishes straight after.
    std::atomic<bool> displayReleased{false};
    // The program thread has finished and set its exit status.
    std::atomic<bool> finished{false};

    // The SDL user event that wakes the main thread, and whether the other threads may still
    // send it. A lock of its own: a handover wakes the main thread while holding mutex.
    std::uint32_t wakeEvent = 0;
    std::mutex mainWakeMutex;
    bool mainWakeOpen = true;  // guarded by mainWakeMutex; see wakeMainThread
};

// Wakes the main thread out of SDL_WaitEvent, from any other thread. On X11 SDL does this by
// sending an event to the window through a second connection to the X server; if that
// event reaches the server after the window has been destroyed, the server answers with an
// error, and Xlib's default handler prints it and ends the process with status 1. So the
// main thread shuts these wake-ups off (stopWakingMainThread) before it takes the window
// down, and from then on this does nothing.
void wakeMainThread(FrameExchange& ex);
// Called by the main thread; returns once no other thread is inside wakeMainThread.
void stopWakingMainThread(FrameExchange& ex);

// Wakes the program thread out of its sleep.
void wakeProgramThread(FrameExchange& ex);

// Window closed or SIGINT/SIGTERM: the program ends at its next poll, and the main thread
// stops waiting for more than the program's end.
void requestQuit(FrameExchange& ex);

// The program thread is done: status is set, the main thread may take the window down.
void markFinished(FrameExchange& ex);

// On the main thread: takes the frame handed over, if there is a fresh one, into frame.
bool takeFrame(FrameExchange& ex, Surface& frame);
// On the main thread: the frame taken has been shown; the program may hand over the next.
void presenterDone(FrameExchange& ex);

// On the main thread, after it has stopped taking events: waits until the program thread has
// finished, or until the program has been asked to quit and grace has passed since (false).
bool waitForProgramEnd(FrameExchange& ex, std::chrono::nanoseconds grace);

}  // namespace threebody
