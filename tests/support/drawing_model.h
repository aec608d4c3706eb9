#pragma once

// The picture of a run drawn a second time, without the program's drawing code: the world
// window mapped onto the viewport with rounding to even, the outline traced by the midpoint
// algorithm with its vertical compression of 187/256, and a plain four-way flood fill. A run
// is rings at the starting positions, then for every step one disc per body, each outline
// filled from its centre, all clipped to the viewport.

#include <cmath>
#include <cstdint>
#include <vector>

#include "support/surface_model.h"

namespace threebody::testing_support {

// The viewport, inclusive, in device pixels.
inline constexpr int viewLeft = 180, viewTop = 17, viewRight = 595, viewBottom = 330;

class DrawingModel {
  public:
    DrawingModel(Surface& surface, float halfWidth) : surface_(surface) {
        wx1_ = -static_cast<double>(halfWidth);
        wy2_ = static_cast<double>(halfWidth);
        // The differences of the inclusive bounds: 415 and 313 pixels.
        horizontalScale_ = (viewRight - viewLeft) / (2.0 * static_cast<double>(halfWidth));
        verticalScale_ = (viewBottom - viewTop) / (2.0 * static_cast<double>(halfWidth));
    }

    void clearViewport() {
        for (int y = viewTop; y <= viewBottom; ++y)
            for (int x = viewLeft; x <= viewRight; ++x)
                pixel(surface_, x, y) = 0;
    }

    void circle(float x, float y, float r, int colour) {
        long long cx = 0, cy = 0;
        map(x, y, cx, cy);
        const long long rx =
            std::llround(std::nearbyint(static_cast<double>(r) * horizontalScale_));
        const auto squeeze = [](long long v) { return (187 * v + 128) / 256; };
        long long u = 0, w = rx, d = 1 - rx;
        for (;;) {
            plot(cx + w, cy - squeeze(u), colour);
            plot(cx - w, cy - squeeze(u), colour);
            plot(cx + w, cy + squeeze(u), colour);
            plot(cx - w, cy + squeeze(u), colour);
            plot(cx + u, cy - squeeze(w), colour);
            plot(cx - u, cy - squeeze(w), colour);
            plot(cx + u, cy + squeeze(w), colour);
            plot(cx - u, cy + squeeze(w), colour);
            if (u >= w)
                break;
            if (d < 0) {
                d += 2 * u + 3;
            } else {
                d += 2 * (u - w) + 5;
                --w;
            }
            ++u;
        }
    }

    // Paint and border are the same colour, as the program always passes them.
    void fill(float x, float y, int colour) {
        long long sx = 0, sy = 0;
        map(x, y, sx, sy);
        if (!inside(sx, sy) || pixel(surface_, int(sx), int(sy)) == colour)
            return;
        std::vector<std::pair<int, int>> pending{{int(sx), int(sy)}};
        while (!pending.empty()) {
            const auto [px, py] = pending.back();
            pending.pop_back();
            if (!inside(px, py) || pixel(surface_, px, py) == colour)
                continue;
            pixel(surface_, px, py) = static_cast<std::uint8_t>(colour);
            pending.push_back({px + 1, py});
            pending.push_back({px - 1, py});
            pending.push_back({px, py + 1});
            pending.push_back({px, py - 1});
        }
    }

  private:
    static bool inside(long long x, long long y) {
        return x >= viewLeft && x <= viewRight && y >= viewTop && y <= viewBottom;
    }

    void plot(long long x, long long y, int colour) {
        if (inside(x, y))
            pixel(surface_, int(x), int(y)) = static_cast<std::uint8_t>(colour);
    }

    // Far-off points (a body at 10000 units) land far outside, never wrapped back in.
    static long long device(double offset) {
        const double rounded = std::nearbyint(offset);
        if (!(std::fabs(rounded) < 1e9))
            return rounded > 0 ? 1000000000LL : -1000000000LL;
        return static_cast<long long>(rounded);
    }

    void map(float x, float y, long long& px, long long& py) const {
        px = viewLeft + device((static_cast<double>(x) - wx1_) * horizontalScale_);
        py = viewTop + device((wy2_ - static_cast<double>(y)) * verticalScale_);
    }

    Surface& surface_;
    double wx1_ = 0, wy2_ = 0, horizontalScale_ = 0, verticalScale_ = 0;
};

}  // namespace threebody::testing_support
