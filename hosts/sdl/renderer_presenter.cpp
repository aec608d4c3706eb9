#include "renderer_presenter.h"

#include <SDL_render.h>

#include <algorithm>
#include <cstddef>

namespace threebody {

RendererPresenter::RendererPresenter(SDL_Renderer* renderer, PictureFilter filter)
    : renderer_(renderer), filter_(filter) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        canTarget_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        const int limit = std::min(info.max_texture_width, info.max_texture_height);
        if (limit > 0)
            maxTexture_ = limit;
    }
}

RendererPresenter::~RendererPresenter() {
    destroyTextures();
    SDL_DestroyRenderer(renderer_);
}

SDL_Texture* RendererPresenter::createTexture(int access, int w, int h, int scaleMode) {
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, w, h);
    if (t != nullptr)
        SDL_SetTextureScaleMode(t, static_cast<SDL_ScaleMode>(scaleMode));
    return t;
}

void RendererPresenter::destroyTextures() {
    for (SDL_Texture** t : {&enlarged_, &source_}) {
        if (*t != nullptr)
            SDL_DestroyTexture(*t);
        *t = nullptr;
    }
    for (SDL_Texture* t : overlay_) {
        if (t != nullptr)
            SDL_DestroyTexture(t);
    }
    overlay_.clear();
    overlayStale_ = true;
    outputWidth_ = outputHeight_ = -1;
    sourceStale_ = true;
}

void RendererPresenter::deviceReset() {
    destroyTextures();
}

bool RendererPresenter::followWindowSize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0)
        return false;
    if (w == outputWidth_ && h == outputHeight_)
        return false;
    outputWidth_ = w;
    outputHeight_ = h;
    fit_ = fitPicture(w, h, filter_, maxTexture_);
    if (source_ == nullptr) {
        source_ = createTexture(SDL_TEXTUREACCESS_STREAMING, surfaceWidth, surfaceHeight,
                                SDL_ScaleModeNearest);
        sourceStale_ = true;
    }
    if (enlarged_ != nullptr)
        SDL_DestroyTexture(enlarged_);
    enlarged_ = nullptr;
    const bool enlarge =
        fit_.linear && canTarget_ &&
        (fit_.enlargedWidth_px != surfaceWidth || fit_.enlargedHeight_px != surfaceHeight);
    if (enlarge) {
        enlarged_ = createTexture(SDL_TEXTUREACCESS_TARGET, fit_.enlargedWidth_px,
                                  fit_.enlargedHeight_px, SDL_ScaleModeLinear);
    }
    // The whole picture is drawn from the textures at every present: nothing is lost.
    return false;
}

void RendererPresenter::upload(const Surface& picture) {
    void* pixels = nullptr;
    int pitch = 0;
    if (source_ == nullptr || SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0)
        return;
    auto* out = static_cast<std::uint32_t*>(pixels);
    const int pitch_px = pitch / static_cast<int>(sizeof(std::uint32_t));
    for (int y = 0; y < surfaceHeight; ++y) {
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * pitch_px;
        const std::uint8_t* from = picture.data() + static_cast<std::ptrdiff_t>(y) * surfaceWidth;
        for (int x = 0; x < surfaceWidth; ++x)
            row[x] = colours_[from[x] & 0x0F];
    }
    SDL_UnlockTexture(source_);
    sourceStale_ = false;
}

void RendererPresenter::uploadOverlay(const ScreenOverlay& overlay) {
    for (SDL_Texture* t : overlay_) {
        if (t != nullptr)
            SDL_DestroyTexture(t);
    }
    overlay_.clear();
    for (const OverlayBox& b : overlay.boxes) {
        SDL_Texture* t =
            createTexture(SDL_TEXTUREACCESS_STATIC, b.rect.w, b.rect.h, SDL_ScaleModeNearest);
        if (t != nullptr)
            SDL_UpdateTexture(t, nullptr, b.pixels.data(),
                              b.rect.w * static_cast<int>(sizeof(std::uint32_t)));
        overlay_.push_back(t);
    }
    overlayStale_ = false;
}

void RendererPresenter::present(const Surface* picture, const PictureChanges& changes,
                                const ScreenOverlay& overlay) {
    if (picture != nullptr && (sourceStale_ || changes.whole || changes.count > 0))
        upload(*picture);
    if (overlay.changed || overlayStale_)
        uploadOverlay(overlay);

    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const PixelRect& d = fit_.destination;
    const SDL_Rect destination{d.x, d.y, d.w, d.h};
    if (picture == nullptr || source_ == nullptr || d.w <= 0 || d.h <= 0) {
        // Nothing to show yet, or nowhere to show it.
    } else if (enlarged_ != nullptr && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
        SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderCopy(renderer_, enlarged_, nullptr, &destination);
    } else {
        SDL_SetTextureScaleMode(source_, fit_.linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, source_, nullptr, &destination);
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    }
    for (std::size_t i = 0; i < overlay_.size() && i < overlay.boxes.size(); ++i) {
        const PixelRect& r = overlay.boxes[i].rect;
        const SDL_Rect to{r.x, r.y, r.w, r.h};
        if (overlay_[i] != nullptr)
            SDL_RenderCopy(renderer_, overlay_[i], nullptr, &to);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace threebody
