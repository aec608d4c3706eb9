#pragma once

// The presenter for a machine whose drawing is done on the processor anyway (no graphics card,
// or OpenGL on the processor, as under a virtual machine or Xvfb). It scales the picture with
// the sharp scaler straight into the window's own pixels, the ones SDL gives with
// SDL_GetWindowSurface, and sends the display only the rectangles it rewrote. That is a
// fraction of the work of drawing every frame whole through a renderer.

#include "interactive/fit.h"
#include "interactive/scaler.h"
#include "presenter.h"

struct SDL_Surface;
struct SDL_Window;

namespace threebody {

// Whether the window's own pixels are laid out as this presenter writes them: four bytes a
// pixel, red in the third (0xAARRGGBB words).
bool windowPixelsUsable(SDL_Window* window);

class WindowPixelsPresenter final : public Presenter {
  public:
    WindowPixelsPresenter(SDL_Window* window, PictureFilter filter);

    bool followWindowSize() override;
    void present(const Surface* picture, const PictureChanges& changes,
                 const ScreenOverlay& overlay) override;
    WindowSize output() const override { return {width_, height_}; }
    const PictureFit& fit() const override { return fit_; }
    bool waitsForRefresh() const override { return false; }

  private:
    SDL_Window* window_;
    PictureFilter filter_;
    // The window's pixels as last fitted; SDL replaces them on a resize. Null when unusable.
    SDL_Surface* pixels_ = nullptr;
    int width_ = -1, height_ = -1;
    PictureFit fit_;
    SurfaceScaler scaler_;
};

}  // namespace threebody
