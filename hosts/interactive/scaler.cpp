#include "interactive/scaler.h"

#include <algorithm>
#include <cmath>

namespace threebody {

namespace {

// The sampling of one axis. Linear: the output pixel's centre, placed on the enlarged image,
// falls between two enlarged pixels, each a copy of a surface pixel; the weight is how far it
// lies towards the second, as a graphics card's linear filter takes it. Nearest: the one
// surface pixel under the centre.
void sampleAxis(AxisSampling& axis, int output, int surface, int enlarged, bool linear) {
    axis.first.assign(static_cast<std::size_t>(output), 0);
    axis.second.assign(static_cast<std::size_t>(output), 0);
    axis.weight.assign(static_cast<std::size_t>(output), 0);
    const int factor = std::max(1, enlarged / surface);
    for (int u = 0; u < output; ++u) {
        const auto i = static_cast<std::size_t>(u);
        if (!linear) {
            const int s = static_cast<int>((2LL * u + 1) * surface / (2LL * output));
            axis.first[i] = axis.second[i] = static_cast<std::uint16_t>(std::min(s, surface - 1));
            continue;
        }
        const double centre = (u + 0.5) * enlarged / output - 0.5;
        const double below = std::floor(centre);
        const int e0 = std::clamp(static_cast<int>(below), 0, enlarged - 1);
        const int e1 = std::clamp(static_cast<int>(below) + 1, 0, enlarged - 1);
        const int s0 = std::min(e0 / factor, surface - 1);
        const int s1 = std::min(e1 / factor, surface - 1);
        const int w = static_cast<int>(std::lround((centre - below) * 256.0));
        axis.first[i] = static_cast<std::uint16_t>(s0);
        axis.second[i] = static_cast<std::uint16_t>(s1);
        axis.weight[i] = static_cast<std::uint16_t>(s0 == s1 ? 0 : std::clamp(w, 0, 256));
    }
}

// Three 16-bit lanes, red, green and blue, each holding a byte or a byte times 256.
constexpr std::uint64_t byteLanes = 0x000000FF00FF00FFull;
constexpr std::uint64_t roundingLanes = 0x0000008000800080ull;

// Bytes in lanes, with whatever lies above each byte ignored, to a pixel.
std::uint32_t toArgb(std::uint64_t m) {
    return 0xFF000000u |
           static_cast<std::uint32_t>(((m >> 16) & 0xFF0000) | ((m >> 8) & 0xFF00) | (m & 0xFF));
}

std::uint64_t packed(const Rgb& c) {
    return (std::uint64_t{c.r} << 32) | (std::uint64_t{c.g} << 16) | std::uint64_t{c.b};
}

}  // namespace

void prepareScaler(SurfaceScaler& scaler, const PictureFit& fit) {
    scaler.width = fit.destination.w;
    scaler.height = fit.destination.h;
    sampleAxis(scaler.columns, scaler.width, surfaceWidth, fit.enlargedWidth_px, fit.linear);
    sampleAxis(scaler.rows, scaler.height, surfaceHeight, fit.enlargedHeight_px, fit.linear);
    scaler.blends = fit.linear;
    scaler.blendedRows.assign(
        fit.linear ? static_cast<std::size_t>(surfaceHeight) * scaler.width : 0, 0);
}

namespace {

// The output pixels along one axis that sample surface pixels first to last: a single run,
// since the sampling only ever moves forward across the surface.
void reach(const AxisSampling& axis, int output, int first, int last, int& from, int& to) {
    from = output;
    to = -1;
    for (int u = 0; u < output; ++u) {
        const auto i = static_cast<std::size_t>(u);
        if (axis.second[i] >= first && axis.first[i] <= last) {
            from = std::min(from, u);
            to = u;
        }
    }
}

}  // namespace

PixelRect scaleSurface(SurfaceScaler& scaler, const Surface& surface,
                       const std::array<Rgb, colourCount>& colours, std::uint32_t* out,
                       int pitch_px, SurfaceRegion changed) {
    changed.x1 = std::max(changed.x1, 0);
    changed.y1 = std::max(changed.y1, 0);
    changed.x2 = std::min(changed.x2, surfaceWidth - 1);
    changed.y2 = std::min(changed.y2, surfaceHeight - 1);
    if (scaler.width == 0 || scaler.height == 0 || changed.x1 > changed.x2 ||
        changed.y1 > changed.y2) {
        return {};
    }
    int u1, u2, v1, v2;
    reach(scaler.columns, scaler.width, changed.x1, changed.x2, u1, u2);
    reach(scaler.rows, scaler.height, changed.y1, changed.y2, v1, v2);
    if (u2 < u1 || v2 < v1)
        return {};
    const auto begin = static_cast<std::size_t>(u1);
    const auto end = static_cast<std::size_t>(u2) + 1;
    const auto width = static_cast<std::size_t>(scaler.width);
    const std::uint16_t* columnFirst = scaler.columns.first.data();
    const std::uint16_t* columnSecond = scaler.columns.second.data();
    const std::uint16_t* columnWeight = scaler.columns.weight.data();
    const PixelRect written{u1, v1, u2 - u1 + 1, v2 - v1 + 1};

    if (!scaler.blends) {
        // Nearest: every output pixel is one surface pixel's colour.
        std::array<std::uint32_t, colourCount> argb{};
        for (int i = 0; i < colourCount; ++i) {
            const Rgb& c = colours[static_cast<std::size_t>(i)];
            argb[static_cast<std::size_t>(i)] =
                0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
        }
        for (int v = v1; v <= v2; ++v) {
            const std::uint8_t* from =
                surface.data() +
                static_cast<std::size_t>(scaler.rows.first[static_cast<std::size_t>(v)]) *
                    surfaceWidth;
            std::uint32_t* row = out + static_cast<std::ptrdiff_t>(v) * pitch_px;
            for (std::size_t u = begin; u < end; ++u)
                row[u] = argb[from[columnFirst[u]] & 0x0F];
        }
        return written;
    }

    std::array<std::uint64_t, colourCount> channels{};
    for (int i = 0; i < colourCount; ++i) {
        channels[static_cast<std::size_t>(i)] = packed(colours[static_cast<std::size_t>(i)]);
    }
    // Along x, rounded back to bytes: one 16-bit lane per channel. What lies outside the
    // change keeps what earlier calls left.
    for (int y = changed.y1; y <= changed.y2; ++y) {
        const std::uint8_t* from = surface.data() + static_cast<std::size_t>(y) * surfaceWidth;
        std::uint64_t* to = scaler.blendedRows.data() + static_cast<std::size_t>(y) * width;
        for (std::size_t u = begin; u < end; ++u) {
            const std::uint64_t w = columnWeight[u];
            const std::uint64_t a = channels[from[columnFirst[u]] & 0x0F];
            const std::uint64_t b = channels[from[columnSecond[u]] & 0x0F];
            to[u] = w == 0 ? a : ((a * (256 - w) + b * w + roundingLanes) >> 8) & byteLanes;
        }
    }
    // Along y: a lane holds at most 255 x 256, so the lanes never carry into each other.
    // Most output rows of an enlargement lie wholly within one surface row and need no
    // blending; a run of such rows is the same row again.
    const std::uint32_t* previous = nullptr;
    std::size_t previousRow = 0;
    for (int v = v1; v <= v2; ++v) {
        const auto vi = static_cast<std::size_t>(v);
        const std::uint64_t w = scaler.rows.weight[vi];
        const std::size_t first = scaler.rows.first[vi];
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(v) * pitch_px;
        const std::uint64_t* top = scaler.blendedRows.data() + first * width;
        if (w == 0) {
            if (previous != nullptr && previousRow == first) {
                std::copy(previous + begin, previous + end, row + begin);
            } else {
                for (std::size_t u = begin; u < end; ++u)
                    row[u] = toArgb(top[u]);
            }
            previous = row;
            previousRow = first;
            continue;
        }
        previous = nullptr;
        const std::uint64_t* bottom = scaler.blendedRows.data() + scaler.rows.second[vi] * width;
        for (std::size_t u = begin; u < end; ++u) {
            row[u] = toArgb((top[u] * (256 - w) + bottom[u] * w + roundingLanes) >> 8);
        }
    }
    return written;
}

int changedRegions(const Surface& now, const Surface& before, SurfaceRegion* out, int capacity) {
    int count = 0;
    for (int band = 0; band < surfaceHeight && count < capacity; band += regionBandHeight) {
        const int last = std::min(band + regionBandHeight, surfaceHeight) - 1;
        SurfaceRegion r = differingRegion(now, before, band, last);
        if (r.empty())
            continue;
        // The whole band: its rows are cheap to rescale together.
        r.y1 = band;
        r.y2 = last;
        out[count++] = r;
    }
    return count;
}

}  // namespace threebody
