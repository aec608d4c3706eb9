#pragma once

// The display drawn a second time, for the tests and the fuzzer to hold the layer against:
// the surface, the text grid and the graphics state, with each operation worked step by step as
// the display's description gives it and none of the layer's code. It keeps only what can be
// seen afterwards: the pixels, the cursor, the text colour, the viewport and the world window.
// Keys and the program's ends are the caller's to model.
//
// Where the description leaves a choice, the model takes the one the layer documents: text
// past column 80 goes on at column 1 of the next row, and text below row 25 moves the surface
// up one text row; a colour outside -1 to 15, a viewport colour among them, and a non-finite
// window corner are refused as an illegal call; a setViewport after the window keeps the
// window's corners and spreads them over the new viewport; a point whose offset is no number
// or beyond a 32-bit coordinate is no pixel, and draws nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/font.h"

// The model's own loops are no part of what the fuzzer should explore, and tracing their
// comparisons would cost most of its time.
#if defined(__clang__)
#define THREEBODY_MODEL_NOT_TRACED __attribute__((no_sanitize("coverage")))
#define THREEBODY_MODEL_NOT_CHECKED __attribute__((no_sanitize("coverage", "address")))
#else
#define THREEBODY_MODEL_NOT_TRACED
#define THREEBODY_MODEL_NOT_CHECKED
#endif

namespace threebody::testing_support {

// What an operation's arguments earn it when it cannot be carried out: each failure that
// applies, since the description does not order them.
struct ModelFailures {
    bool illegalFunctionCall = false;
    bool overflow = false;
    bool any() const { return illegalFunctionCall || overflow; }
};

// A device pixel; a world point far off maps to one far off the surface.
struct ModelPixel {
    std::int64_t x = 0, y = 0;
    friend bool operator==(const ModelPixel&, const ModelPixel&) = default;
};

class DisplayModel {
  public:
    Surface surface{};
    bool graphics = false;
    bool viewportSet = false;
    // The clip rectangle, inclusive: the viewport when one is set, else the whole surface.
    int clipX1 = 0, clipY1 = 0, clipX2 = surfaceWidth - 1, clipY2 = surfaceHeight - 1;
    bool windowSet = false;
    double wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
    double horizontalScale = 0, verticalScale = 0;
    int foregroundColour = 15;
    int cursorRow = 1, cursorColumn = 1;

    std::uint8_t& at(int x, int y) { return surface[static_cast<std::size_t>(y) * 640 + x]; }
    std::uint8_t at(int x, int y) const { return surface[static_cast<std::size_t>(y) * 640 + x]; }

    bool insideClip(std::int64_t x, std::int64_t y) const {
        return x >= clipX1 && x <= clipX2 && y >= clipY1 && y <= clipY2;
    }

    // Every pixel 0, text colour 15, cursor home, no viewport, no window.
    void enterGraphicsMode() {
        graphics = true;
        surface.fill(0);
        foregroundColour = 15;
        cursorRow = cursorColumn = 1;
        viewportSet = false;
        clipX1 = clipY1 = 0;
        clipX2 = surfaceWidth - 1;
        clipY2 = surfaceHeight - 1;
        windowSet = false;
    }

    void clearScreen() {
        if (graphics && viewportSet) {
            for (int y = clipY1; y <= clipY2; ++y)
                for (int x = clipX1; x <= clipX2; ++x)
                    at(x, y) = 0;
            return;
        }
        if (graphics)
            surface.fill(0);
        cursorRow = cursorColumn = 1;
    }

    ModelFailures setViewport(int x1, int y1, int x2, int y2, int fill, int border) {
        const int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
        const int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
        ModelFailures f;
        f.illegalFunctionCall = left == right || top == bottom || left < 0 || top < 0 ||
                                right > 639 || bottom > 349 || !colourOrDefault(fill) ||
                                !colourOrDefault(border);
        if (f.any())
            return f;
        if (fill != -1)
            for (int y = top; y <= bottom; ++y)
                for (int x = left; x <= right; ++x)
                    at(x, y) = static_cast<std::uint8_t>(fill);
        if (border != -1) {
            // The frame one pixel outside the rectangle, where it lies on the surface.
            const auto frame = [&](int x, int y) {
                if (x >= 0 && x <= 639 && y >= 0 && y <= 349)
                    at(x, y) = static_cast<std::uint8_t>(border);
            };
            for (int x = left - 1; x <= right + 1; ++x) {
                frame(x, top - 1);
                frame(x, bottom + 1);
            }
            for (int y = top - 1; y <= bottom + 1; ++y) {
                frame(left - 1, y);
                frame(right + 1, y);
            }
        }
        viewportSet = true;
        clipX1 = left;
        clipY1 = top;
        clipX2 = right;
        clipY2 = bottom;
        if (windowSet)
            workOutScales();
        return f;
    }

    ModelFailures setWorldWindow(float x1, float y1, float x2, float y2) {
        const double a = x1, b = y1, c = x2, d = y2;
        ModelFailures f;
        f.illegalFunctionCall = !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) ||
                                !std::isfinite(d) || a == c || b == d;
        if (f.any())
            return f;
        windowSet = true;
        wx1 = a < c ? a : c;
        wx2 = a < c ? c : a;
        wy1 = b < d ? b : d;
        wy2 = b < d ? d : b;
        workOutScales();
        return f;
    }

    ModelFailures setTextColour(int colour) {
        ModelFailures f;
        f.illegalFunctionCall = colour < 0 || colour > 15;
        if (!f.any())
            foregroundColour = colour;
        return f;
    }

    ModelFailures setTextCursor(int row, int column) {
        ModelFailures f;
        f.illegalFunctionCall = row < 1 || row > 25 || column < 1 || column > 80;
        if (!f.any()) {
            cursorRow = row;
            cursorColumn = column;
        }
        return f;
    }

    // Each byte's glyph written opaquely at the cursor, the cursor one column on; then column 1
    // of the next row.
    THREEBODY_MODEL_NOT_TRACED void printLine(std::string_view text) {
        for (const char c : text) {
            if (cursorColumn > 80)
                nextTextRow();
            writeCell(surface, cursorRow, cursorColumn, static_cast<std::uint8_t>(c),
                      foregroundColour);
            ++cursorColumn;
        }
        nextTextRow();
    }

    // The pixel a point names in the coordinates in force; false when it is no pixel at all.
    bool map(float x, float y, ModelPixel& out) const {
        double dx = x, dy = y;
        if (windowSet) {
            dx = (dx - wx1) * horizontalScale;
            dy = (wy2 - dy) * verticalScale;
        }
        std::int64_t ox = 0, oy = 0;
        if (!nearestEven(dx, ox) || !nearestEven(dy, oy))
            return false;
        out.x = (viewportSet ? clipX1 : 0) + ox;
        out.y = (viewportSet ? clipY1 : 0) + oy;
        return true;
    }

    // The horizontal radius in pixels; false with the failure it earns.
    bool pixelRadius(float r, std::int64_t& rx, ModelFailures& f) const {
        const double radius = r;
        if (std::isnan(radius) || radius < 0) {
            f.illegalFunctionCall = true;
            return false;
        }
        const double scaled = windowSet ? radius * horizontalScale : radius;
        std::int64_t n = 0;
        if (!nearestEven(scaled, n) || n > 32767) {
            f.overflow = true;
            return false;
        }
        rx = n;
        return true;
    }

    // The vertical offset after the squash of 187/256, to the nearest pixel.
    static std::int64_t squash(std::int64_t v) { return (187 * v + 128) / 256; }

    // The points the midpoint trace plots, eight a step, in plotting order, repeats included.
    static std::vector<ModelPixel> circlePoints(std::int64_t cx, std::int64_t cy, std::int64_t rx) {
        std::vector<ModelPixel> points;
        std::int64_t u = 0, w = rx, d = 1 - rx;
        for (;;) {
            const std::int64_t su = squash(u), sw = squash(w);
            points.insert(points.end(), {{cx + w, cy - su},
                                         {cx - w, cy - su},
                                         {cx + w, cy + su},
                                         {cx - w, cy + su},
                                         {cx + u, cy - sw},
                                         {cx - u, cy - sw},
                                         {cx + u, cy + sw},
                                         {cx - u, cy + sw}});
            if (u >= w)
                break;
            if (d < 0) {
                d = d + 2 * u + 3;
            } else {
                d = d + 2 * (u - w) + 5;
                w = w - 1;
            }
            u = u + 1;
        }
        return points;
    }

    THREEBODY_MODEL_NOT_TRACED ModelFailures drawCircle(float x, float y, float r, int colour) {
        ModelFailures f;
        f.illegalFunctionCall = !colourOrDefault(colour);
        std::int64_t rx = 0;
        pixelRadius(r, rx, f);
        if (f.any())
            return f;
        const auto ink = static_cast<std::uint8_t>(colour == -1 ? foregroundColour : colour);
        ModelPixel centre;
        if (!map(x, y, centre))
            return f;
        // Far outside, the trace would be long and plot nothing.
        if (centre.x + rx < clipX1 || centre.x - rx > clipX2 || centre.y + rx < clipY1 ||
            centre.y - rx > clipY2)
            return f;
        for (const ModelPixel& p : circlePoints(centre.x, centre.y, rx))
            if (insideClip(p.x, p.y))
                at(static_cast<int>(p.x), static_cast<int>(p.y)) = ink;
        return f;
    }

    // Every pixel 4-connected to the seed through pixels not of the border colour, inside the
    // clip, judged on the picture before the fill, takes the paint.
    ModelFailures floodFill(float x, float y, int paint, int border) {
        ModelFailures f;
        f.illegalFunctionCall = !colourOrDefault(paint) || !colourOrDefault(border);
        if (f.any())
            return f;
        const int p = paint == -1 ? foregroundColour : paint;
        const int b = border == -1 ? foregroundColour : border;
        ModelPixel seed;
        if (!map(x, y, seed) || !insideClip(seed.x, seed.y))
            return f;
        if (at(static_cast<int>(seed.x), static_cast<int>(seed.y)) == b)
            return f;
        fillFrom(static_cast<int>(seed.x), static_cast<int>(seed.y), static_cast<std::uint8_t>(p),
                 b);
        return f;
    }

    ModelFailures floodFill(float x, float y, int paint) { return floodFill(x, y, paint, paint); }

    // One cell of the grid, rows and columns from 1: the glyph's pixels in the colour, the
    // rest of the 8 x 14 cell 0.
    static void writeCell(Surface& s, int row, int column, std::uint8_t code, int colour) {
        const Glyph& glyph = fontGlyphs[code];
        for (int r = 0; r < 14; ++r)
            for (int b = 0; b < 8; ++b)
                s[static_cast<std::size_t>((row - 1) * 14 + r) * 640 + (column - 1) * 8 + b] =
                    (glyph[r] >> (7 - b)) & 1 ? static_cast<std::uint8_t>(colour) : 0;
    }

  private:
    // Row by row: a run of open pixels is painted whole, then the open runs touching it above
    // and below are queued by their first pixel. A pixel is open while this fill has not
    // reached it and it is not of the border colour; painting as the fill goes therefore
    // leaves what judging the whole picture first would. The record of reached pixels is
    // shared by every model, so that copying one copies only its state, and it is left clear
    // for the next fill. The fuzzer's sanitizer need not check these indices, all of them
    // within the clip rectangle; the suite's sanitizer builds still do.
    THREEBODY_MODEL_NOT_CHECKED void fillFrom(int sx, int sy, std::uint8_t paint, int border) {
        static thread_local std::vector<std::uint8_t> reachedStore(640 * 350, 0);
        static thread_local std::vector<int> pending, painted;
        std::uint8_t* const reached = reachedStore.data();
        std::uint8_t* const pixels = surface.data();
        const auto open = [reached, pixels, border](int i) THREEBODY_MODEL_NOT_CHECKED {
            return !reached[i] && pixels[i] != border;
        };
        pending.clear();
        painted.clear();
        pending.push_back(sy * 640 + sx);
        while (!pending.empty()) {
            const int i = pending.back();
            pending.pop_back();
            if (!open(i))
                continue;
            const int y = i / 640, rowStart = y * 640;
            int left = i % 640, right = left;
            while (left > clipX1 && open(rowStart + left - 1))
                --left;
            while (right < clipX2 && open(rowStart + right + 1))
                ++right;
            for (int x = left; x <= right; ++x) {
                reached[rowStart + x] = 1;
                pixels[rowStart + x] = paint;
            }
            painted.push_back(rowStart + left);
            painted.push_back(rowStart + right);
            for (const int ny : {y - 1, y + 1}) {
                if (ny < clipY1 || ny > clipY2)
                    continue;
                for (int x = left; x <= right; ++x) {
                    const int q = ny * 640 + x;
                    if (open(q) && (x == left || !open(q - 1)))
                        pending.push_back(q);
                }
            }
        }
        for (std::size_t k = 0; k < painted.size(); k += 2)
            std::fill(reached + painted[k], reached + painted[k + 1] + 1, 0);
    }

    static bool colourOrDefault(int c) { return c >= -1 && c <= 15; }

    // Round to nearest, a tie to the even neighbour; false for no number or beyond 32 bits.
    static bool nearestEven(double t, std::int64_t& out) {
        if (!std::isfinite(t))
            return false;
        // The tests run in the default rounding mode, to nearest with ties to even.
        const double r = std::nearbyint(t);
        if (r < -2147483648.0 || r > 2147483647.0)
            return false;
        out = static_cast<std::int64_t>(r);
        return true;
    }

    // The differences of the inclusive bounds over the window's extent.
    void workOutScales() {
        horizontalScale = static_cast<double>(clipX2 - clipX1) / (wx2 - wx1);
        verticalScale = static_cast<double>(clipY2 - clipY1) / (wy2 - wy1);
    }

    // Column 1 of the next row; below row 25 every pixel row moves up 14, the last 14 blank.
    void nextTextRow() {
        cursorColumn = 1;
        if (cursorRow < 25) {
            ++cursorRow;
            return;
        }
        for (int y = 0; y < 350; ++y)
            for (int x = 0; x < 640; ++x)
                at(x, y) = y + 14 < 350 ? at(x, y + 14) : 0;
    }
};

}  // namespace threebody::testing_support
