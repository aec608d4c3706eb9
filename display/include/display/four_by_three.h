#pragma once

// The 640 x 350 surface as it looks at 4:3: scale N gives N*640 x N*480, each pixel N wide and
// each output row the surface row under its centre. Every picture format draws it this way.

#include "display/display.h"

namespace threebody {

inline constexpr int fourByThreeHeight = 480;

inline constexpr int fourByThreeWidth(int scale) {
    return surfaceWidth * scale;
}
inline constexpr int fourByThreeRows(int scale) {
    return fourByThreeHeight * scale;
}

// The surface row shown on output row y at this scale.
inline constexpr int surfaceRowShownAt(int y, int scale) {
    return ((2 * y + 1) * surfaceHeight) / (2 * fourByThreeRows(scale));
}

}  // namespace threebody
