#include "sdl/sdl_host.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <thread>

#include "captures.h"
#include "event_loop.h"
#include "frame_exchange.h"
#include "live_audio.h"
#include "open_window.h"
#include "pictures/pictures_folder.h"
#include "process_setup.h"
#include "window_host.h"

namespace threebody {

namespace {
// How long a program asked to quit has to reach its next poll before the process ends
// regardless.
constexpr std::chrono::seconds programGrace{2};
}  // namespace

int runInWindow(const WindowOptions& options, const std::function<int(DisplayServices&)>& program) {
    prepareSdl();
    // Before any thread starts, so that every thread inherits the mask.
    const sigset_t endSignals = blockEndSignals();
    if (!openVideo())
        return 1;
    std::optional<OpenWindow> window = openWindow(options);
    if (!window) {
        SDL_Quit();
        return 1;
    }

    // The exchange and the layer each hold a whole surface or more: on the heap, once.
    auto exchange = std::make_unique<FrameExchange>();
    exchange->wakeEvent = SDL_RegisterEvents(1);
    FrameExchange& ex = *exchange;
    const auto environment = [](const char* name) {
        return static_cast<const char*>(std::getenv(name));
    };
    // Where pictures go when the pictures folder cannot be made: the home folder.
    const char* home = environment("HOME");
    auto captures = std::make_unique<Captures>(picturesFolder(environment),
                                               home != nullptr && *home != '\0' ? home : ".",
                                               [&ex] { wakeMainThread(ex); });
    // The sound's feed and device, made once; the device opens when the sound is first on.
    auto soundFeed = std::make_unique<SoundFeed>();
    exchange->soundFeed = soundFeed.get();
    auto audio = std::make_unique<LiveAudio>(*soundFeed);
    auto main = std::make_unique<MainWindow>(window->window, *window->presenter, options.fullscreen,
                                             *captures, options.stepsPerSecond, options.hold,
                                             audio.get(), options.describe, options.sound);
    exchange->describing.store(options.describe);
    if (options.sound)
        setSound(*main, *exchange, true, MainWindow::Clock::now());
    updateFrameInterval(*main, *exchange);
    updateTitle(*main, MainWindow::Clock::now());
    // Taken by the event loop once the window is on the screen: a title set before it is
    // mapped does not reach the window manager.
    exchange->news = options.openingNews;
    exchange->newsStays = options.openingNewsStays;
    SDL_StartTextInput();
    presentIfNeeded(*main);  // black until the program's first frame

    const bool onTerminal = isatty(0) != 0 && isatty(1) != 0;
    exchange->hold.store(options.hold);
    auto host =
        std::make_unique<WindowHost>(*exchange, options.stepsPerSecond, onTerminal, options.loop);
    host->setRunStartNews(options.runStartNews);
    auto ds = std::make_unique<DisplayServices>(*host);

    ExitGuard exitGuard;
    std::thread signalWatcher = startSignalWatcher(*exchange, endSignals);
    int status = 0;
    std::thread programThread(runProgram, std::ref(*ds), std::cref(program), std::ref(*exchange),
                              std::ref(status));

    runEventLoop(*main, *exchange, *ds);
    // A recording still open is finished and saved, however the program ended.
    captures->finish(MainWindow::Clock::now());

    // The window goes from here on. First no other thread may wake this one through it (see
    // wakeMainThread). A wake-up sent just before may still be on its way to the X server;
    // hiding the window, here or inside SDL_DestroyWindow, waits for the server's answer,
    // which gives the server its turn to take that wake-up before the window is destroyed.
    stopWakingMainThread(*exchange);
    stopSignalWatcher(signalWatcher);
    if (exchange->displayReleased.load())
        SDL_HideWindow(window->window);
    if (!waitForProgramEnd(*exchange, programGrace)) {
        // The program thread did not reach a poll in time: give the display back and end.
        SDL_DestroyWindow(window->window);
        std::cerr << "threebody: the program did not stop in time" << std::endl;
        std::_Exit(0);
    }
    programThread.join();
    exitGuard.lower();

    // The audio thread stops before the feed it reads goes.
    audio.reset();
    closeWindow(*window);
    SDL_Quit();
    return status;
}

}  // namespace threebody
