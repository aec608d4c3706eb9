// The window's title: what the controls say, set on the window when it changes.

#include <SDL.h>

#include <algorithm>
#include <clocale>

#include "event_loop.h"

namespace threebody {
namespace {

// Xlib converts a title to the window's properties by the locale's character type, and a
// program runs in "C", where the dash of a title with news does not convert (the title that
// window managers show, _NET_WM_NAME, would stay as it was). So such a title is set under
// C.UTF-8. Only then: in that locale Xlib marks the older WM_NAME as UTF-8 text, which some
// tools cannot read, and the plain title keeps it plain.
void setTitle(SDL_Window* window, const std::string& title) {
    const bool ascii = std::all_of(title.begin(), title.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        SDL_SetWindowTitle(window, title.c_str());
        return;
    }
    const char* before = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = before != nullptr ? before : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window, title.c_str());
    std::setlocale(LC_CTYPE, previous.c_str());
}

}  // namespace

void updateTitle(MainWindow& w, MainWindow::Clock::time_point now) {
    const std::string& title = w.controls.title(now);
    if (title != w.title) {
        w.title = title;
        setTitle(w.window, title);
    }
}

}  // namespace threebody
