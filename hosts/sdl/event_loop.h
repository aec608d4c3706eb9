#pragma once

// The main thread's side of the window: it takes the window's events, turns key presses into
// keystrokes for the program, and presents the frames the program hands over.

#include <SDL_video.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "captures.h"
#include "change_tracker.h"
#include "display/display.h"
#include "frame_exchange.h"
#include "interactive/playback.h"
#include "presenter.h"

namespace threebody {

// What the main thread keeps of the window and the picture in it.
struct MainWindow {
    using Clock = std::chrono::steady_clock;

    MainWindow(SDL_Window* window, Presenter& presenter, bool fullscreen, Captures& captures,
               long long startingPace)
        : window(window),
          presenter(presenter),
          fullscreen(fullscreen),
          captures(captures),
          startingPace(threebody::startingPace(startingPace)),
          pace(this->startingPace) {}

    SDL_Window* window;
    Presenter& presenter;
    bool fullscreen;
    ChangeTracker changes;
    Surface picture{};          // the latest frame handed over
    bool havePicture = false;   // one has been handed over
    bool pictureIsNew = false;  // not presented yet
    bool redrawNeeded = true;
    // The modifiers of the last key press, for the text that it typed.
    std::uint16_t lastKeyDownMod = 0;
    // The last key press was a host key: the text it types is not the program's.
    bool swallowText = false;

    // The playback controls and what the title says of them.
    Captures& captures;
    Pace startingPace;
    Pace pace;
    bool paused = false;
    // What just changed, shown in front of the standing state (paused, recording) until
    // titleNewsUntil; a story that cannot be shown stays until a key.
    std::string titleNews;
    Clock::time_point titleNewsUntil{};
    std::string title;  // as last set
    // The picture is drawn sharp because integer scaling does not fit; said once on stderr.
    bool integerDeclined = false;
    bool integerDeclineSaid = false;

    // The classroom controls' side of the window, refreshed from the exchange.
    int heldRun = 0;          // the run whose end is held, 0 for none
    bool readout = false;     // the time read-out is in the title
    std::string readoutText;  // as last written, at most every readoutInterval
    Clock::time_point readoutWritten{};
    bool capsLock = false;
    bool keyPanel = false;   // the key panel is drawn over the picture
    Surface panelPicture{};  // the picture with the panel, as presented
    Whereabouts where{};     // as the program thread last said, sequence and time included
    double shownTime = 0.0;
};

// Sets the window's title to what it should say now, if that has changed.
void updateTitle(MainWindow& w, MainWindow::Clock::time_point now);

// Tells the program thread how often to hand frames over: about once a refresh.
void updateFrameInterval(MainWindow& w, FrameExchange& ex);

// Takes what the program thread has said about where it stands and what it holds.
void readProgramState(MainWindow& w, const FrameExchange& ex);

// Presents what the window should show, if it needs drawing and can be seen.
void presentIfNeeded(MainWindow& w);

// Takes events and presents frames until the program thread has finished or given the display
// back, or the program has been asked to quit.
void runEventLoop(MainWindow& w, FrameExchange& ex, DisplayServices& ds);

}  // namespace threebody
