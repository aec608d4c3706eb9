#include "interactive/fit.h"

#include <algorithm>
#include <cmath>

#include "display/display.h"

namespace threebody {

namespace {

// Shown at 4:3, each surface pixel is (4/640) / (3/350) = 35/48 as wide as it is tall.
constexpr double pixelAspect = 48.0 / 35.0;  // height over width
// Whole multiples whose pixel shape is within this factor of the true one count as close
// to 4:3 (3 x 4 is 2.8 % off, 2 x 3 is 9.4 %); no others are used. The smallest close pair is
// 2 x 3, so integer scaling needs integerMinimumWidth_px x integerMinimumHeight_px.
constexpr double integerTolerance = 1.10;

PixelRect centred(int areaWidth, int areaHeight, int w, int h) {
    return {(areaWidth - w) / 2, (areaHeight - h) / 2, w, h};
}

// How far a pixel shape ky / kx is from the true one, as a factor of at least 1.
double aspectError(int kx, int ky) {
    const double ratio = (static_cast<double>(ky) / kx) / pixelAspect;
    return ratio >= 1.0 ? ratio : 1.0 / ratio;
}

struct Multiple {
    int kx = 0, ky = 0;
    long long area = 0;
    double error = 0;
};

// Among close shapes the biggest picture wins, then the truer shape.
bool betterThan(const Multiple& a, const Multiple& b) {
    if (a.area != b.area)
        return a.area > b.area;
    return a.error < b.error;
}

}  // namespace

PixelRect largestFourByThreeIn(int areaWidth_px, int areaHeight_px) {
    if (areaWidth_px <= 0 || areaHeight_px <= 0)
        return {};
    const long long w = areaWidth_px;
    const long long h = areaHeight_px;
    // Rounded to the nearest pixel; the rounded side never exceeds the area.
    if (w * 3 >= h * 4) {
        return centred(areaWidth_px, areaHeight_px, static_cast<int>((4 * h + 1) / 3),
                       areaHeight_px);
    }
    return centred(areaWidth_px, areaHeight_px, areaWidth_px, static_cast<int>((3 * w + 2) / 4));
}

PictureFit fitPicture(int outputWidth_px, int outputHeight_px, PictureFilter filter,
                      int maxTexture_px) {
    PictureFit fit;
    fit.enlargedWidth_px = surfaceWidth;
    fit.enlargedHeight_px = surfaceHeight;
    const PixelRect frame = largestFourByThreeIn(outputWidth_px, outputHeight_px);
    if (frame.w == 0)
        return fit;

    if (filter == PictureFilter::integer) {
        const int maxKx = std::min(outputWidth_px, maxTexture_px) / surfaceWidth;
        const int maxKy = std::min(outputHeight_px, maxTexture_px) / surfaceHeight;
        Multiple best;
        for (int kx = 1; kx <= maxKx; ++kx) {
            for (int ky = 1; ky <= maxKy; ++ky) {
                const Multiple m{kx, ky, 1LL * kx * ky, aspectError(kx, ky)};
                if (m.error <= integerTolerance && (best.kx == 0 || betterThan(m, best)))
                    best = m;
            }
        }
        if (best.kx > 0) {
            fit.destination = centred(outputWidth_px, outputHeight_px, surfaceWidth * best.kx,
                                      surfaceHeight * best.ky);
            return fit;
        }
        // Whole multiples of another shape would show another picture: too small a window
        // is drawn as the sharp filter draws it, and says so.
        fit.integerDeclined = true;
    }

    fit.destination = frame;
    if (filter == PictureFilter::nearest)
        return fit;

    const int kx = (frame.w + surfaceWidth - 1) / surfaceWidth;
    const int ky = (frame.h + surfaceHeight - 1) / surfaceHeight;
    fit.enlargedWidth_px =
        surfaceWidth * std::clamp(kx, 1, std::max(1, maxTexture_px / surfaceWidth));
    fit.enlargedHeight_px =
        surfaceHeight * std::clamp(ky, 1, std::max(1, maxTexture_px / surfaceHeight));
    fit.linear = fit.enlargedWidth_px != frame.w || fit.enlargedHeight_px != frame.h;
    return fit;
}

WindowSize openingWindowSize(int desktopWidth, int desktopHeight) {
    const PixelRect r = largestFourByThreeIn(desktopWidth * 3 / 4, desktopHeight * 3 / 4);
    if (r.w >= 320)
        return {r.w, r.h};
    return {320, 240};
}

}  // namespace threebody
