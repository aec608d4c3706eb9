#pragma once

// Where two pictures of the surface differ, for everything that sends on only what changed: a
// recording's next frame, the window's next upload.

#include "display/display.h"

namespace threebody {

// A rectangle of surface pixels, corners included; empty when x1 > x2 or y1 > y2.
struct SurfaceRegion {
    int x1 = 0, y1 = 0, x2 = surfaceWidth - 1, y2 = surfaceHeight - 1;
    bool empty() const { return x1 > x2 || y1 > y2; }
};

// The smallest region holding every pixel of rows y1 to y2 where a and b differ; empty when
// they agree on those rows.
SurfaceRegion differingRegion(const Surface& a, const Surface& b, int y1 = 0,
                              int y2 = surfaceHeight - 1);

}  // namespace threebody
