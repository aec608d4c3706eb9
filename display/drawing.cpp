#include "display/display.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "layer_parts.h"

// The graphics state, the world mapping, circles, fills and clears.

namespace threebody {

using namespace layer;

namespace {

// Marks the pixels a fill has reached when its paint differs from its border, so that they
// are not entered twice. No colour number has this value.
constexpr std::uint8_t fillMark = 0x10;

struct ClipRect {
    int x1, y1, x2, y2;
};

ClipRect clipRect(const DisplayServices& ds) {
    if (ds.viewport.active)
        return {ds.viewport.x1, ds.viewport.y1, ds.viewport.x2, ds.viewport.y2};
    return {0, 0, surfaceWidth - 1, surfaceHeight - 1};
}

bool inside(const ClipRect& c, std::int64_t x, std::int64_t y) {
    return x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
}

void fillRect(DisplayServices& ds, int x1, int y1, int x2, int y2, int colour) {
    for (int y = y1; y <= y2; ++y) {
        std::uint8_t* row = pixelRow(ds, y);
        std::fill(row + x1, row + x2 + 1, static_cast<std::uint8_t>(colour));
    }
}

// Round half to even, whatever rounding mode the floating-point environment is in: the
// conversion to an integer truncates in every mode. Zero, NaN, the infinities and every
// double from 2^52 on are already whole and come back as they are.
double roundHalfEven(double t) {
    if (!(std::fabs(t) < 4503599627370496.0) || t == 0.0)
        return t;
    auto below = static_cast<std::int64_t>(t);
    if (static_cast<double>(below) > t)
        --below;
    const double fraction = t - static_cast<double>(below);
    if (fraction < 0.5)
        return static_cast<double>(below);
    if (fraction > 0.5 || below % 2 != 0)
        return static_cast<double>(below + 1);
    return static_cast<double>(below);
}

// A scaled offset as a whole pixel count; false when it is no number or beyond 32 bits.
bool pixelOffset(double t, std::int64_t& out) {
    if (!std::isfinite(t))
        return false;
    const double r = roundHalfEven(t);
    if (r < -2147483648.0 || r > 2147483647.0)
        return false;
    out = static_cast<std::int64_t>(r);
    return true;
}

void updateScales(DisplayServices& ds) {
    const ClipRect v = clipRect(ds);
    WorldWindow& w = ds.worldWindow;
    w.horizontalScale = static_cast<double>(v.x2 - v.x1) / (w.x2 - w.x1);
    w.verticalScale = static_cast<double>(v.y2 - v.y1) / (w.y2 - w.y1);
}

}  // namespace

void enterGraphicsMode(DisplayServices& ds) {
    if (const char* reason = ds.host.enterGraphics(ds)) {
        MessageLine location;
        location.append("enterGraphicsMode: ");
        location.append(reason);
        errorStop(ds, illegalFunctionCall, location.view());
    }
    ds.mode = DisplayMode::graphics;
    ds.surface.fill(0);
    ds.foregroundColour = 15;
    ds.cursorRow = 1;
    ds.cursorColumn = 1;
    ds.viewport = Viewport{};
    ds.worldWindow = WorldWindow{};
    noteSurfaceChanged(ds);
}

void clearScreen(DisplayServices& ds) {
    switch (ds.mode) {
        case DisplayMode::hostText:
            ds.host.clearTextScreen();
            ds.cursorRow = 1;
            ds.cursorColumn = 1;
            return;
        case DisplayMode::graphics:
            if (ds.viewport.active) {
                fillRect(ds, ds.viewport.x1, ds.viewport.y1, ds.viewport.x2, ds.viewport.y2, 0);
            } else {
                ds.surface.fill(0);
                ds.cursorRow = 1;
                ds.cursorColumn = 1;
            }
            noteSurfaceChanged(ds);
            return;
        case DisplayMode::ended:
            return;
    }
}

void setViewport(DisplayServices& ds, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                 std::int16_t y2, std::int16_t fill, std::int16_t border) {
    const int vx1 = std::min(x1, x2), vx2 = std::max(x1, x2);
    const int vy1 = std::min(y1, y2), vy2 = std::max(y1, y2);
    if (vx1 == vx2 || vy1 == vy2 || vx1 < 0 || vy1 < 0 || vx2 >= surfaceWidth ||
        vy2 >= surfaceHeight)
        illegalCall(ds, "setViewport");
    if (fill != -1)
        resolveColour(ds, fill, "setViewport");
    if (border != -1)
        resolveColour(ds, border, "setViewport");

    if (fill != -1)
        fillRect(ds, vx1, vy1, vx2, vy2, fill);
    if (border != -1) {
        // The frame lies one pixel outside the viewport and is clipped to the surface only.
        const auto colour = static_cast<std::uint8_t>(border);
        const int left = std::max(vx1 - 1, 0), right = std::min(vx2 + 1, surfaceWidth - 1);
        const int top = std::max(vy1 - 1, 0), bottom = std::min(vy2 + 1, surfaceHeight - 1);
        for (int x = left; x <= right; ++x) {
            if (vy1 - 1 >= 0)
                pixelRow(ds, vy1 - 1)[x] = colour;
            if (vy2 + 1 < surfaceHeight)
                pixelRow(ds, vy2 + 1)[x] = colour;
        }
        for (int y = top; y <= bottom; ++y) {
            if (vx1 - 1 >= 0)
                pixelRow(ds, y)[vx1 - 1] = colour;
            if (vx2 + 1 < surfaceWidth)
                pixelRow(ds, y)[vx2 + 1] = colour;
        }
    }
    if (fill != -1 || border != -1)
        noteSurfaceChanged(ds);

    ds.viewport = Viewport{true, vx1, vy1, vx2, vy2};
    // A window set before keeps its world corners, now spread over the new viewport.
    if (ds.worldWindow.active)
        updateScales(ds);
}

void setWorldWindow(DisplayServices& ds, float x1, float y1, float x2, float y2) {
    const double a = x1, b = y1, c = x2, d = y2;
    // Infinite or undefined corners give no usable scale.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d) ||
        a == c || b == d)
        illegalCall(ds, "setWorldWindow");
    WorldWindow& w = ds.worldWindow;
    w.active = true;
    w.x1 = std::min(a, c);
    w.x2 = std::max(a, c);
    w.y1 = std::min(b, d);
    w.y2 = std::max(b, d);
    updateScales(ds);
}

bool mapToDevice(const DisplayServices& ds, float x, float y, DevicePoint& out) {
    const int originX = ds.viewport.active ? ds.viewport.x1 : 0;
    const int originY = ds.viewport.active ? ds.viewport.y1 : 0;
    double tx = x, ty = y;
    if (ds.worldWindow.active) {
        tx = (tx - ds.worldWindow.x1) * ds.worldWindow.horizontalScale;
        ty = (ds.worldWindow.y2 - ty) * ds.worldWindow.verticalScale;
    }
    std::int64_t dx = 0, dy = 0;
    if (!pixelOffset(tx, dx) || !pixelOffset(ty, dy))
        return false;
    out = {originX + dx, originY + dy};
    return true;
}

void drawCircle(DisplayServices& ds, float x, float y, float radius, int colour) {
    const auto ink = static_cast<std::uint8_t>(resolveColour(ds, colour, "drawCircle"));
    // A radius that is no number is as unusable as a negative one; an infinite one is too
    // large for any pixel count.
    const double r = radius;
    if (std::isnan(r) || r < 0)
        illegalCall(ds, "drawCircle");
    const double scaled = ds.worldWindow.active ? r * ds.worldWindow.horizontalScale : r;
    if (!std::isfinite(scaled) || roundHalfEven(scaled) > 32767.0)
        errorStop(ds, "Overflow", "drawCircle");
    const auto rx = static_cast<std::int64_t>(roundHalfEven(scaled));

    DevicePoint centre{};
    if (!mapToDevice(ds, x, y, centre))
        return;
    const ClipRect clip = clipRect(ds);
    const std::int64_t cx = centre.x, cy = centre.y;
    if (cx + rx < clip.x1 || cx - rx > clip.x2 || cy + squashedOffset(rx) < clip.y1 ||
        cy - squashedOffset(rx) > clip.y2)
        return;

    // A circle wholly inside the clip, as the program's discs nearly always are, needs no
    // test per pixel.
    const bool wholeInside = cx - rx >= clip.x1 && cx + rx <= clip.x2 &&
                             cy - squashedOffset(rx) >= clip.y1 &&
                             cy + squashedOffset(rx) <= clip.y2;
    bool drawn = false;
    const auto trace = [&](auto plot) {
        std::int64_t u = 0, w = rx, d = 1 - rx;
        for (;;) {
            const std::int64_t su = squashedOffset(u), sw = squashedOffset(w);
            plot(cx + w, cy - su);
            plot(cx - w, cy - su);
            plot(cx + w, cy + su);
            plot(cx - w, cy + su);
            plot(cx + u, cy - sw);
            plot(cx - u, cy - sw);
            plot(cx + u, cy + sw);
            plot(cx - u, cy + sw);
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
    };
    if (wholeInside) {
        trace([&](std::int64_t px, std::int64_t py) {
            pixelRow(ds, static_cast<int>(py))[px] = ink;
        });
        drawn = true;
    } else {
        trace([&](std::int64_t px, std::int64_t py) {
            if (!inside(clip, px, py))
                return;
            pixelRow(ds, static_cast<int>(py))[px] = ink;
            drawn = true;
        });
    }
    if (drawn)
        noteSurfaceChanged(ds);
}

void floodFill(DisplayServices& ds, float x, float y, int paint, int border) {
    const int paintColour = resolveColour(ds, paint, "floodFill");
    const int borderColour = resolveColour(ds, border, "floodFill");
    DevicePoint seed{};
    const ClipRect clip = clipRect(ds);
    if (!mapToDevice(ds, x, y, seed) || !inside(clip, seed.x, seed.y))
        return;
    const auto sx = static_cast<int>(seed.x), sy = static_cast<int>(seed.y);
    if (pixelRow(ds, sy)[sx] == borderColour)
        return;

    // Where paint and border agree, a painted pixel is a border pixel and stops the fill by
    // itself; otherwise reached pixels carry a mark until the fill is done.
    const bool marking = paintColour != borderColour;
    const auto reached = static_cast<std::uint8_t>(marking ? fillMark : paintColour);
    const auto open = [&](std::uint8_t v) { return v != borderColour && v != fillMark; };
    int minX = sx, maxX = sx, minY = sy, maxY = sy;
    const auto finish = [&] {
        if (!marking)
            return;
        for (int py = minY; py <= maxY; ++py) {
            std::uint8_t* row = pixelRow(ds, py);
            for (int px = minX; px <= maxX; ++px)
                if (row[px] == fillMark)
                    row[px] = static_cast<std::uint8_t>(paintColour);
        }
    };

    std::vector<FillSpan>& pending = ds.fillSpans;
    pending.clear();
    const auto push = [&](int x1, int x2, int py, int dy) {
        try {
            pending.push_back({x1, x2, py, dy});
        } catch (const std::bad_alloc&) {
            finish();
            noteSurfaceChanged(ds);
            pending.clear();
            errorStop(ds, "Out of memory", "floodFill");
        }
    };

    push(sx, sx, sy, 0);
    while (!pending.empty()) {
        const FillSpan span = pending.back();
        pending.pop_back();
        std::uint8_t* row = pixelRow(ds, span.y);
        for (int px = span.x1; px <= span.x2;) {
            if (!open(row[px])) {
                ++px;
                continue;
            }
            int left = px, right = px;
            while (left > clip.x1 && open(row[left - 1]))
                --left;
            while (right < clip.x2 && open(row[right + 1]))
                ++right;
            std::fill(row + left, row + right + 1, reached);
            minX = std::min(minX, left);
            maxX = std::max(maxX, right);
            minY = std::min(minY, span.y);
            maxY = std::max(maxY, span.y);
            if (span.y > clip.y1)
                push(left, right, span.y - 1, -1);
            if (span.y < clip.y2)
                push(left, right, span.y + 1, 1);
            px = right + 2;
        }
    }
    finish();
    noteSurfaceChanged(ds);
}

void floodFill(DisplayServices& ds, float x, float y, int paint) {
    floodFill(ds, x, y, paint, paint);
}

}  // namespace threebody
