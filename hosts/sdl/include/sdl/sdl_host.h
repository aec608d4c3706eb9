#pragma once

// The window host: the surface in a desktop window through SDL2, keystrokes from its keyboard.
// The program runs on a thread of its own and never touches SDL; the calling thread owns the
// window, takes its events and presents the frames that the program hands over at its polls.

#include <functional>
#include <string>
#include <vector>

#include "display/display.h"
#include "interactive/fit.h"
#include "interactive/rate.h"

namespace threebody {

struct WindowOptions {
    // Integration steps (key polls) per second of wall-clock time; 0 runs unpaced.
    long long stepsPerSecond = defaultStepsPerSecond;
    PictureFilter filter = PictureFilter::sharp;
    bool fullscreen = false;
    // Shown in the title's news as the window opens: a warning for a few seconds, or, when it
    // stays, an error that stands until other news.
    std::string openingNews;
    bool openingNewsStays = false;
    // News for the title as a run begins, by sequence number (index 0 unused); empty for none.
    std::vector<std::string> runStartNews;
    // Each run that ends by itself holds its last picture until Pause (Alt+H toggles it).
    bool hold = false;
    // The credits left alone for a minute start again from the title.
    bool loop = false;
    // What the bodies do: the run's events as news in the title (Alt+W toggles), and its
    // sound (Alt+A toggles).
    bool describe = false;
    bool sound = false;
};

// Opens the window, runs program on a layer hosted by it and returns the exit status: the
// program's own, 0 when the window is closed or SIGINT or SIGTERM arrives, 1 with a line on
// stderr when no window can be opened. Must be called on the main thread.
int runInWindow(const WindowOptions& options, const std::function<int(DisplayServices&)>& program);

}  // namespace threebody
