#pragma once

// Opening the window and choosing how to draw in it.

#include <memory>
#include <optional>

#include "presenter.h"
#include "sdl/sdl_host.h"

struct SDL_Window;

namespace threebody {

struct OpenWindow {
    SDL_Window* window = nullptr;
    std::unique_ptr<Presenter> presenter;
};

// The window at its opening size (or full screen), shown, with the presenter that suits the
// machine. Nothing, with a line on stderr, when it cannot be opened.
std::optional<OpenWindow> openWindow(const WindowOptions& options);

// The presenter first, then the window it draws in.
void closeWindow(OpenWindow& w);

}  // namespace threebody
