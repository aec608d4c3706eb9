#pragma once

// The main thread's side of the window: it takes the window's events, hands the host keys to
// the controls and carries out what they ask, turns the other key presses into keystrokes for
// the program, keeps the title, and presents the frames the program hands over. Three files:
// event_loop.cpp (the events and the loop), window_title.cpp (the title) and presenting.cpp
// (the picture and the key panel on the screen).

#include <SDL_video.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "captures.h"
#include "change_tracker.h"
#include "display/display.h"
#include "frame_exchange.h"
#include "interactive/host_controls.h"
#include "live_audio.h"
#include "presenter.h"

namespace threebody {

// What the main thread keeps of the window and the picture in it.
struct MainWindow {
    using Clock = ControlsClock;

    MainWindow(SDL_Window* window, Presenter& presenter, bool fullscreen, Captures& captures,
               long long startingPace, bool hold = false, LiveAudio* audio = nullptr,
               bool describe = false, bool sound = false)
        : window(window),
          presenter(presenter),
          fullscreen(fullscreen),
          captures(captures),
          controls(
              {.stepsPerSecond = startingPace, .hold = hold, .describe = describe, .sound = sound}),
          audio(audio) {}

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

    Captures& captures;
    // The host-side controls: pause, pace, hold, walks, steps, the read-out, the panel, Caps
    // Lock, the recording's clock and the title's messages.
    HostControls controls;
    // The sound's device; nullptr for none.
    LiveAudio* audio;
    std::string title;  // as last set
    // The picture is drawn sharp because integer scaling does not fit; said once on stderr.
    bool integerDeclined = false;
    bool integerDeclineSaid = false;
    Surface panelPicture{};  // the picture with the key panel, as presented
};

// window_title.cpp: sets the window's title to what the controls say now, if that has
// changed.
void updateTitle(MainWindow& w, MainWindow::Clock::time_point now);

// presenting.cpp: tells the program thread how often to hand frames over: about once a
// refresh.
void updateFrameInterval(MainWindow& w, FrameExchange& ex);
// Presents what the window should show, if it needs drawing and can be seen. It may give the
// controls news (integer scaling declined); the title follows in the loop.
void presentIfNeeded(MainWindow& w);
// Takes a frame the program has handed over and shows it.
void serviceFrame(MainWindow& w, FrameExchange& ex);

// event_loop.cpp: takes what the program thread has said about where it stands and what it
// holds, into the controls.
void readProgramState(MainWindow& w, FrameExchange& ex);
// Turns the sound on or off as the controls ask: the device plays, or says why it cannot.
void setSound(MainWindow& w, FrameExchange& ex, bool on, MainWindow::Clock::time_point now);
// Takes events and presents frames until the program thread has finished or given the display
// back, or the program has been asked to quit.
void runEventLoop(MainWindow& w, FrameExchange& ex, DisplayServices& ds);

}  // namespace threebody
