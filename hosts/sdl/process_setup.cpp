#include "process_setup.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace threebody {
namespace {

bool environmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

void watchSignals(FrameExchange& ex, sigset_t signals) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0)
            continue;
        if (signal != SIGINT && signal != SIGTERM && signal != SIGHUP)
            return;  // SIGUSR1: stopSignalWatcher
        requestQuit(ex);
        wakeMainThread(ex);
    }
}

std::atomic<bool> exitGuardUp{false};

void endAtOnceWhileGuarded() {
    if (exitGuardUp.load()) {
        std::fflush(stderr);
        std::_Exit(1);
    }
}

}  // namespace

void reportCannotOpen(std::string_view reason) {
    std::cerr << "threebody: cannot open a window (" << reason
              << "); run it on a desktop, or draw a screen to a file with --render" << std::endl;
}

void reportCannotOpen(const char* step) {
    reportCannotOpen(std::string(step) + ": " + SDL_GetError());
}

void prepareSdl() {
    // Keys are read one at a time, so the input method's composing must not hold them
    // back: the X input method server is bypassed (local dead keys and compose still work).
    setenv("XMODIFIERS", "@im=none", 1);
    // The signals are the signal watcher's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A windowed picture should stay composited, which is what keeps it from tearing.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL_GetWindowSurface is to give the display's own pixels (a shared-memory image on
    // X11), not an OpenGL texture standing in for them: that texture would cost more with
    // OpenGL on the processor, and under a window manager's full screen it shows the picture
    // out of place.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

sigset_t blockEndSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

std::thread startSignalWatcher(FrameExchange& ex, sigset_t signals) {
    return std::thread(watchSignals, std::ref(ex), signals);
}

void stopSignalWatcher(std::thread& watcher) {
    pthread_kill(watcher.native_handle(), SIGUSR1);
    watcher.join();
}

// SDL would fall back to drawing off screen, which nobody sees; that counts as no display,
// unless SDL_VIDEODRIVER asked for it.
namespace {

// Xlib reports errors through one handler for the whole process; this one needs the one it
// replaced, to hand every other error on to.
XErrorHandler errorHandlerBefore = nullptr;

// SDL wakes its waiting event loop by sending an event to the window from a connection of its
// own. One sent just before the window is destroyed can reach the X server after it (SDL 2.26;
// SDL's pull request 7550), and Xlib's default handler would end the program with status 1
// for it. The wake-up had nothing left to wake, so that one error is passed over.
int passLateWakeUps(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent)
        return 0;
    return errorHandlerBefore != nullptr ? errorHandlerBefore(display, error) : 0;
}

// Set before SDL starts: SDL puts its own handler in front and, as it closes the display, puts
// back the one it found, just before the closing reads the late error. Set after SDL started,
// the one put back would be Xlib's default. The program does not link Xlib, so it is loaded
// here (SDL then finds it loaded) and stays loaded, since it holds the handler.
void forgiveLateWakeUps() {
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    if (xlib == nullptr)
        return;
    using SetErrorHandler = XErrorHandler (*)(XErrorHandler);
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler")))
        errorHandlerBefore = set(passLateWakeUps);
}

}  // namespace

bool openVideo() {
    const bool driverChosen = environmentSet("SDL_VIDEODRIVER");
    if (!driverChosen && !environmentSet("DISPLAY") && !environmentSet("WAYLAND_DISPLAY")) {
        reportCannotOpen(
            std::string_view("no X11 or Wayland session: DISPLAY and WAYLAND_DISPLAY are unset"));
        return false;
    }
    // A session of one kind is asked for by name, so that a display that does not answer
    // is not followed by attempts at the others.
    if (!driverChosen && !environmentSet("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (!driverChosen && !environmentSet("DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (environmentSet("DISPLAY"))
        forgiveLateWakeUps();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reportCannotOpen("no display");
        return false;
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_Quit();
        reportCannotOpen(std::string_view("no display answers at DISPLAY or WAYLAND_DISPLAY"));
        return false;
    }
    return true;
}

ExitGuard::ExitGuard() {
    // atexit handlers run in the reverse order of registration: registered after SDL's and
    // Xlib's (SDL and the display are open by now), this one runs first. Once per process.
    static const bool registered = std::atexit(endAtOnceWhileGuarded) == 0;
    exitGuardUp.store(registered);
}

void ExitGuard::lower() {
    exitGuardUp.store(false);
}

}  // namespace threebody
