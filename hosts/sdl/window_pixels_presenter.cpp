#include "window_pixels_presenter.h"

#include <SDL_video.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace threebody {
namespace {

bool usable(const SDL_Surface* s) {
    return s != nullptr && s->format->BytesPerPixel == 4 && s->format->Rmask == 0x00FF0000u &&
           s->format->Gmask == 0x0000FF00u && s->format->Bmask == 0x000000FFu;
}

}  // namespace

bool windowPixelsUsable(SDL_Window* window) {
    return usable(SDL_GetWindowSurface(window));
}

WindowPixelsPresenter::WindowPixelsPresenter(SDL_Window* window, PictureFilter filter)
    : window_(window), filter_(filter) {}

bool WindowPixelsPresenter::followWindowSize() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!usable(s)) {
        pixels_ = nullptr;
        return false;
    }
    if (s == pixels_ && s->w == width_ && s->h == height_)
        return false;
    pixels_ = s;
    width_ = s->w;
    height_ = s->h;
    fit_ = fitPicture(s->w, s->h, filter_);
    prepareScaler(scaler_, fit_);
    return true;
}

void WindowPixelsPresenter::present(const Surface* picture, const PictureChanges& given,
                                    const ScreenOverlay& overlay) {
    // New boxes may leave old ones uncovered: the whole window is drawn again.
    PictureChanges changes = given;
    if (overlay.changed)
        changes.whole = true;
    SDL_Surface* s = pixels_;
    if (s == nullptr)
        return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return;
    const int pitch_px = s->pitch / 4;
    const PixelRect& d = fit_.destination;
    std::uint32_t* origin =
        static_cast<std::uint32_t*>(s->pixels) + static_cast<std::ptrdiff_t>(d.y) * pitch_px + d.x;

    std::array<SDL_Rect, maxChangedRegions + maxOverlayBoxes> sent{};
    int count = 0;
    if (changes.whole) {
        SDL_FillRect(s, nullptr, 0);
        if (picture != nullptr)
            scaleSurface(scaler_, *picture, palette, origin, pitch_px);
    } else if (picture != nullptr) {
        for (int i = 0; i < changes.count && count < maxChangedRegions; ++i) {
            const PixelRect r =
                scaleSurface(scaler_, *picture, palette, origin, pitch_px, changes.regions[i]);
            if (r.w > 0)
                sent[static_cast<std::size_t>(count++)] = SDL_Rect{d.x + r.x, d.y + r.y, r.w, r.h};
        }
    }
    // The boxes go over what was drawn, and again over a part of the picture drawn anew.
    for (const OverlayBox& b : overlay.boxes) {
        const PixelRect& r = b.rect;
        if (r.x < 0 || r.y < 0 || r.x + r.w > width_ || r.y + r.h > height_)
            continue;
        for (int y = 0; y < r.h; ++y)
            std::copy_n(b.pixels.data() + static_cast<std::ptrdiff_t>(y) * r.w, r.w,
                        static_cast<std::uint32_t*>(s->pixels) +
                            static_cast<std::ptrdiff_t>(r.y + y) * pitch_px + r.x);
        if (!changes.whole && count > 0 && count < static_cast<int>(sent.size()))
            sent[static_cast<std::size_t>(count++)] = SDL_Rect{r.x, r.y, r.w, r.h};
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);

    // A present without a change (the window uncovered, say) sends the whole picture again.
    if (changes.whole || count == 0) {
        SDL_UpdateWindowSurface(window_);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, sent.data(), count);
    }
}

}  // namespace threebody
