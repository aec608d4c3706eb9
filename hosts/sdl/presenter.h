#pragma once

// How the main thread puts a picture in the window: one small interface, one type per way of
// drawing (renderer_presenter.h: SDL's renderer, on a graphics card or in software;
// window_pixels_presenter.h: the processor writing the window's own pixels). Which parts of
// the picture changed is tracked beside them (change_tracker.h) and handed in.

#include <cstdint>
#include <vector>

#include "display/display.h"
#include "interactive/fit.h"
#include "interactive/scaler.h"

namespace threebody {

// The parts of a picture that differ from the one last presented.
struct PictureChanges {
    // Everything: nothing was presented yet, or the window's pixels were lost.
    bool whole = true;
    // Otherwise these regions; none when the same picture is presented again.
    const SurfaceRegion* regions = nullptr;
    int count = 0;
};

// The messages drawn over the window (interactive/screen_messages.h), never into the picture:
// boxes of 0xAARRGGBB pixels at their place in the window's real pixels.
struct OverlayBox {
    PixelRect rect;
    std::vector<std::uint32_t> pixels;  // rect.w x rect.h, a row after another
};
inline constexpr int maxOverlayBoxes = 8;
struct ScreenOverlay {
    std::vector<OverlayBox> boxes;
    // Not the boxes last presented: what was under the old ones must be drawn again.
    bool changed = true;
};

class Presenter {
  public:
    virtual ~Presenter() = default;

    // Follows the window's drawable size in real pixels (on a HiDPI screen not its size in
    // points) and fits the picture to it. True when the window's pixels were lost with the
    // old size, so that the next present must draw the whole picture.
    virtual bool followWindowSize() = 0;
    // Shows picture in the window, letterboxed in black; only black while there is no
    // picture yet (nullptr).
    // The overlay's boxes go over it.
    virtual void present(const Surface* picture, const PictureChanges& changes,
                         const ScreenOverlay& overlay) = 0;
    // The drawable's size in real pixels, as last followed.
    virtual WindowSize output() const = 0;
    // Where the picture goes as last fitted by followWindowSize.
    virtual const PictureFit& fit() const = 0;
    // Whether presenting waits for the display's refresh (vsync).
    virtual bool waitsForRefresh() const = 0;
    // The graphics device was reset and took the presenter's textures with it.
    virtual void deviceReset() {}

  protected:
    Presenter() = default;
    Presenter(const Presenter&) = default;
    Presenter& operator=(const Presenter&) = default;
};

}  // namespace threebody
