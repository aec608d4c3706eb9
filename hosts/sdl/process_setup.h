#pragma once

// What the window needs of the process around it: SDL's settings, the end signals, the choice
// of video driver, and a guard on exit() while the window's threads run.

#include <signal.h>

#include <string_view>
#include <thread>

#include "frame_exchange.h"

namespace threebody {

// The one line on stderr for a window that cannot be opened, with what to do instead.
void reportCannotOpen(std::string_view reason);
// The same with SDL's own reason for the step that failed.
void reportCannotOpen(const char* step);

// SDL's hints and the environment, set before SDL starts.
void prepareSdl();

// SIGINT, SIGTERM, SIGHUP and SIGUSR1 blocked in the calling thread, and so in every thread it
// starts from now on; returns the set for the signal watcher.
sigset_t blockEndSignals();

// SIGINT, SIGTERM and SIGHUP (the terminal gone) end the program as a closed window does. The
// watcher takes them with sigwait in a thread of its own, where acting on them is not confined to
// what a signal handler may do. Stopped with stopSignalWatcher (SIGUSR1).
std::thread startSignalWatcher(FrameExchange& ex, sigset_t signals);
void stopSignalWatcher(std::thread& watcher);

// Starts SDL's video on a real display; false, with the line on stderr, when there is none.
// On X11 it also lets the late wake-ups of forgiveLateWakeUps pass.
bool openVideo();

// When the X server goes away, Xlib's fatal I/O error handler calls exit() from whichever
// thread noticed. exit() then runs the atexit handlers and static destructors, SDL's and
// Xlib's among them, and those tear SDL down under the threads that are still using it, which
// can crash. While the guard is up, such an exit() ends the process at once with status 1
// (std::_Exit, which runs none of that), which is what losing the display is: a failure.
class ExitGuard {
  public:
    ExitGuard();
    ~ExitGuard() { lower(); }
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
    // Once the window's threads have stopped: exit() is ordinary again.
    void lower();
};

}  // namespace threebody
