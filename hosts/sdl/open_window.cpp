#include "open_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "process_setup.h"
#include "renderer_presenter.h"
#include "window_pixels_presenter.h"

namespace threebody {
namespace {

constexpr const char* windowTitle = "The Three-Body Problem";

// Whether the renderer draws through OpenGL on the processor (Mesa's llvmpipe and kin, as on
// a virtual machine or a headless X server), where the window's own pixels do the job with a
// fraction of the work.
bool softwareOpenGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr)
        return false;
    if (std::string_view(info.name).substr(0, 6) != "opengl")
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (getString == nullptr)
        return false;
    constexpr unsigned int glRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(glRenderer));
    if (name == nullptr)
        return false;
    const std::string_view n(name);
    return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos ||
           n.find("swrast") != n.npos;
}

SDL_Window* createWindow(const WindowOptions& options) {
    SDL_Rect usable{0, 0, 1024, 768};
    SDL_GetDisplayUsableBounds(0, &usable);
    const WindowSize size = openingWindowSize(usable.w, usable.h);
    // Hidden until the way of drawing is settled, so that a second window does not flash.
    std::uint32_t flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (options.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (window != nullptr)
        SDL_SetWindowMinimumSize(window, 320, 240);
    return window;
}

// Whether drawing must be done on the processor: no renderer at all, SDL's software one, or
// OpenGL on the processor. An OpenGL that the user asked for by SDL_RENDER_DRIVER is kept
// even on the processor.
bool processorOnly(SDL_Renderer* renderer) {
    if (renderer == nullptr)
        return true;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0)
        return true;
    return SDL_getenv("SDL_RENDER_DRIVER") == nullptr && softwareOpenGl(renderer);
}

}  // namespace

std::optional<OpenWindow> openWindow(const WindowOptions& options) {
    OpenWindow w;
    w.window = createWindow(options);
    if (w.window == nullptr) {
        reportCannotOpen("window");
        return std::nullopt;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (processorOnly(renderer)) {
        // SDL gives no window pixels for a window that has had a renderer; a fresh window
        // has them.
        if (renderer != nullptr)
            SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(w.window);
        renderer = nullptr;
        w.window = createWindow(options);
        if (w.window == nullptr) {
            reportCannotOpen("window");
            return std::nullopt;
        }
        // Pixels laid out otherwise are left to SDL's software renderer.
        if (!windowPixelsUsable(w.window)) {
            renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
            if (renderer == nullptr) {
                reportCannotOpen("renderer");
                SDL_DestroyWindow(w.window);
                return std::nullopt;
            }
        }
    }
    if (renderer != nullptr) {
        w.presenter = std::make_unique<RendererPresenter>(renderer, options.filter);
    } else {
        w.presenter = std::make_unique<WindowPixelsPresenter>(w.window, options.filter);
    }
    SDL_ShowWindow(w.window);
    return w;
}

void closeWindow(OpenWindow& w) {
    w.presenter.reset();
    SDL_DestroyWindow(w.window);
    w.window = nullptr;
}

}  // namespace threebody
