// The picture on the screen: the frames the program hands over, with the key panel drawn over
// a copy of them, at the presenter's fit.

#include <SDL.h>

#include <algorithm>
#include <iostream>

#include "event_loop.h"
#include "interactive/fit.h"
#include "interactive/key_panel.h"

namespace threebody {
namespace {

bool windowVisible(const MainWindow& w) {
    const std::uint32_t flags = SDL_GetWindowFlags(w.window);
    return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

// Where no title bar shows the messages: full screen, or a window without one.
bool messagesOnScreen(const MainWindow& w) {
    if (w.fullscreen || (SDL_GetWindowFlags(w.window) & SDL_WINDOW_BORDERLESS) != 0)
        return true;
    int top = 0;
    return SDL_GetWindowBordersSize(w.window, &top, nullptr, nullptr, nullptr) == 0 && top == 0;
}

// The messages laid out on the window as it is now, and drawn into boxes when that changed.
void layOutOverlay(MainWindow& w) {
    const WindowSize out = w.presenter.output();
    ScreenLayout layout =
        layoutScreenMessages(w.messages, out.w, out.h, w.presenter.fit().destination);
    if (layout.boxes.size() > static_cast<std::size_t>(maxOverlayBoxes))
        layout.boxes.resize(static_cast<std::size_t>(maxOverlayBoxes));
    if (layout == w.layout)
        return;
    w.layout = std::move(layout);
    w.overlay.boxes.clear();
    for (const ScreenTextBox& b : w.layout.boxes) {
        OverlayBox box{b.rect, std::vector<std::uint32_t>(static_cast<std::size_t>(b.rect.w) *
                                                          static_cast<std::size_t>(b.rect.h))};
        ScreenTextBox at = b;
        at.rect.x = at.rect.y = 0;
        drawScreenTextBox(at, w.layout.scale, w.palette, box.pixels.data(), b.rect.w, b.rect.w,
                          b.rect.h);
        w.overlay.boxes.push_back(std::move(box));
    }
    w.overlay.changed = true;
}

}  // namespace

void updateScreenMessages(MainWindow& w, MainWindow::Clock::time_point now) {
    w.controls.screenMessages(now, w.messagesNow);
    // An error (a story that cannot be shown) is drawn on the screen even under a title bar,
    // which cuts a long line short; the rest only where no title bar shows them.
    if (!messagesOnScreen(w))
        std::erase_if(w.messagesNow,
                      [](const ScreenMessage& m) { return m.kind != ScreenMessageKind::error; });
    if (w.messagesNow != w.messages) {
        w.messages.swap(w.messagesNow);
        w.redrawNeeded = true;
    }
}

void updateFrameInterval(MainWindow& w, FrameExchange& ex) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(w.window);
    int hz = 60;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        hz = std::clamp(mode.refresh_rate, 24, 500);
    // With vsync a little under one refresh, so that every refresh can get a frame; without
    // it the refresh rate itself is the limit.
    const long long interval = 1'000'000'000LL / hz;
    ex.handoverInterval_ns.store(w.presenter.waitsForRefresh() ? interval * 3 / 4 : interval);
}

void presentIfNeeded(MainWindow& w) {
    if (!w.redrawNeeded || !windowVisible(w))
        return;
    if (w.presenter.followWindowSize())
        w.changes.forget();
    // Integer scaling that does not fit is drawn sharp; the title says so each time the window
    // becomes too small, stderr the first time.
    if (const bool declined = w.presenter.fit().integerDeclined; declined != w.integerDeclined) {
        w.integerDeclined = declined;
        if (declined) {
            const std::string news = "integer scaling needs " +
                                     std::to_string(integerMinimumWidth_px) + " \u00d7 " +
                                     std::to_string(integerMinimumHeight_px) + "; drawing sharp";
            if (!w.integerDeclineSaid)
                std::cerr << "threebody: " << news << std::endl;
            w.integerDeclineSaid = true;
            w.controls.news(news, MainWindow::Clock::now());
        }
    }
    layOutOverlay(w);
    if (w.havePicture) {
        // The key panel goes over a copy: the picture itself, which pictures and recordings
        // take, never has it.
        const Surface* shown = &w.picture;
        if (w.controls.keyPanelShown()) {
            w.panelPicture = w.picture;
            drawKeyPanel(w.panelPicture);
            shown = &w.panelPicture;
        }
        w.presenter.present(shown, w.changes.changes(*shown, w.pictureIsNew), w.overlay);
        w.changes.shown(*shown);
    } else {
        w.presenter.present(nullptr, {}, w.overlay);
    }
    w.overlay.changed = false;
    w.pictureIsNew = false;
    w.redrawNeeded = false;
}

// Takes a frame the program has handed over and shows it, unless the window is hidden, in
// which case the latest one waits for the window to come back.
void serviceFrame(MainWindow& w, FrameExchange& ex) {
    const bool fresh = takeFrame(ex, w.picture);
    if (fresh) {
        w.havePicture = true;
        w.pictureIsNew = true;
        w.redrawNeeded = true;
    }
    presentIfNeeded(w);
    if (fresh)
        presenterDone(ex);
}

}  // namespace threebody
