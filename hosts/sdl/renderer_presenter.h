#pragma once

// The presenter for SDL's renderer: on a graphics card, or SDL's software renderer as the last
// resort. The surface goes into a texture in colour, one texel per pixel; for the sharp
// filter it is first enlarged by whole multiples into a second texture, which is then
// smoothed to the 4:3 rectangle.

#include <array>

#include <vector>
#include "interactive/fit.h"
#include "interactive/palette_words.h"

#include "presenter.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace threebody {

class RendererPresenter final : public Presenter {
  public:
    // Takes over renderer, which draws into the window.
    RendererPresenter(SDL_Renderer* renderer, PictureFilter filter);
    ~RendererPresenter() override;
    RendererPresenter(const RendererPresenter&) = delete;
    RendererPresenter& operator=(const RendererPresenter&) = delete;

    bool followWindowSize() override;
    void present(const Surface* picture, const PictureChanges& changes,
                 const ScreenOverlay& overlay) override;
    WindowSize output() const override { return {outputWidth_, outputHeight_}; }
    const PictureFit& fit() const override { return fit_; }
    bool waitsForRefresh() const override { return vsync_; }
    void deviceReset() override;

  private:
    SDL_Texture* createTexture(int access, int w, int h, int scaleMode);
    void uploadOverlay(const ScreenOverlay& overlay);
    void destroyTextures();
    void upload(const Surface& picture);

    SDL_Renderer* renderer_;
    PictureFilter filter_;
    PictureFit fit_;
    int outputWidth_ = -1, outputHeight_ = -1;
    SDL_Texture* source_ = nullptr;      // the surface in colour
    SDL_Texture* enlarged_ = nullptr;    // the sharp filter's whole multiples
    bool sourceStale_ = true;            // the source texture does not hold the picture
    std::vector<SDL_Texture*> overlay_;  // one a box of the overlay last presented
    bool overlayStale_ = true;           // overlay_ does not hold the boxes
    bool canTarget_ = false;
    bool vsync_ = false;
    int maxTexture_ = 4096;
    PaletteWords colours_ = paletteArgb();
};

}  // namespace threebody
