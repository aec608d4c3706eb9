// The picture on the page's canvas: the surface through the window's sharp scaling
// (interactive/scaler.h), at the size the canvas is shown in device pixels, so that no browser
// resamples it and every row and column the window keeps stays. Only the bands of the surface
// that changed are scaled again and handed to the canvas. Browser build only.

#include <algorithm>
#include <array>

#include "interactive/palette_words.h"
#include "web/web_calls.h"
#include "web/web_host.h"

namespace threebody {
namespace {

// The scaler writes 0xAARRGGBB words; with red and blue swapped, the words are 0xAABBGGRR,
// the bytes red, green, blue, alpha that a canvas's image data holds.
std::array<Rgb, colourCount> canvasColours() {
    std::array<Rgb, colourCount> swapped = palette;
    for (Rgb& c : swapped)
        std::swap(c.r, c.b);
    return swapped;
}

void putRect(WebHost& h, const PixelRect& r) {
    if (r.w > 0 && r.h > 0)
        webPutPicture(h.scaled.data(), h.fit.destination.w, h.fit.destination.h, r.x, r.y, r.w,
                      r.h);
}

void scaleWhole(WebHost& h) {
    static const std::array<Rgb, colourCount> colours = canvasColours();
    putRect(h, scaleSurface(h.scaler, h.scaledFrom, colours, h.scaled.data(), h.fit.destination.w));
}

}  // namespace

void showPicture(WebHost& h, const Surface& surface) {
    static const std::array<Rgb, colourCount> colours = canvasColours();
    if (h.scaled.empty()) {
        // Not laid out yet: the picture waits for its size.
        h.scaledFrom = surface;
        return;
    }
    std::array<SurfaceRegion, maxChangedRegions> regions{};
    const int count = changedRegions(surface, h.scaledFrom, regions.data(), maxChangedRegions);
    if (count == 0)
        return;
    h.scaledFrom = surface;
    // One rectangle over the changed bands: a canvas takes one put better than many.
    PixelRect all{};
    int right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        const PixelRect r = scaleSurface(h.scaler, surface, colours, h.scaled.data(),
                                         h.fit.destination.w, regions[static_cast<std::size_t>(i)]);
        if (r.w <= 0 || r.h <= 0)
            continue;
        if (right == 0) {
            all = r;
        } else {
            all.x = std::min(all.x, r.x);
            all.y = std::min(all.y, r.y);
        }
        right = std::max(right, r.x + r.w);
        bottom = std::max(bottom, r.y + r.h);
    }
    all.w = right - all.x;
    all.h = bottom - all.y;
    putRect(h, all);
}

void fitPictureTo(WebHost& h, int areaWidth_px, int areaHeight_px, double devicePixelRatio) {
    const PictureFit fit = fitPicture(areaWidth_px, areaHeight_px, PictureFilter::sharp);
    if (fit.destination.w == 0 || fit.destination.h == 0)
        return;
    const bool resized = h.scaled.empty() || fit.destination.w != h.fit.destination.w ||
                         fit.destination.h != h.fit.destination.h;
    webApplyLayout(fit.destination.w, fit.destination.h, devicePixelRatio);
    if (!resized)
        return;
    h.fit = fit;
    h.fit.destination.x = h.fit.destination.y = 0;
    prepareScaler(h.scaler, h.fit);
    h.scaled.assign(static_cast<std::size_t>(fit.destination.w) * fit.destination.h, 0xff000000u);
    scaleWhole(h);
}

}  // namespace threebody
