#pragma once

// The surface scaled on the processor, for renderers that have no graphics hardware behind
// them: the same picture the two-step filter of fit.h gives on a graphics card, in one pass
// over the output with the sampling worked out once per window size.

#include <cstdint>
#include <vector>

#include "display/display.h"
#include "display/surface_changes.h"
#include "interactive/fit.h"

namespace threebody {

// For each output pixel along one axis: the two surface pixels it blends and the weight of
// the second, in 256ths.
struct AxisSampling {
    std::vector<std::uint16_t> first;
    std::vector<std::uint16_t> second;
    std::vector<std::uint16_t> weight;
};

struct SurfaceScaler {
    int width = 0, height = 0;  // the output, that is the fit's destination
    AxisSampling columns;
    AxisSampling rows;
    bool blends = false;  // false: nearest-neighbour only
    // Each surface row already blended along x, per output column; 16 bits per channel.
    std::vector<std::uint64_t> blendedRows;
};

// Works out the sampling for a fit; allocates, so it is called when the window's size
// changes, not per frame.
void prepareScaler(SurfaceScaler& scaler, const PictureFit& fit);

// Writes the scaled picture as 0xAARRGGBB pixels into out, pitch_px apart from row to row,
// where the changed region of the surface differs from what the last call saw (the whole
// surface on the first call after prepareScaler); returns the output rectangle rewritten,
// empty when none. The rest of out must still hold what earlier calls wrote.
PixelRect scaleSurface(SurfaceScaler& scaler, const Surface& surface,
                       const std::array<Rgb, colourCount>& colours, std::uint32_t* out,
                       int pitch_px, SurfaceRegion changed = {});

// Where now differs from before: one region per band of rows that has a difference, as wide
// as that band's differences; at most capacity of them, returns how many.
inline constexpr int regionBandHeight = 16;
inline constexpr int maxChangedRegions = (surfaceHeight + regionBandHeight - 1) / regionBandHeight;
int changedRegions(const Surface& now, const Surface& before, SurfaceRegion* out, int capacity);

}  // namespace threebody
