#include "display/surface_changes.h"

#include <algorithm>
#include <cstring>

namespace threebody {

SurfaceRegion differingRegion(const Surface& a, const Surface& b, int y1, int y2) {
    SurfaceRegion r{surfaceWidth, surfaceHeight, -1, -1};
    y1 = std::max(y1, 0);
    y2 = std::min(y2, surfaceHeight - 1);
    for (int y = y1; y <= y2; ++y) {
        const std::uint8_t* p = a.data() + static_cast<std::size_t>(y) * surfaceWidth;
        const std::uint8_t* q = b.data() + static_cast<std::size_t>(y) * surfaceWidth;
        if (std::memcmp(p, q, surfaceWidth) == 0)
            continue;
        // Only the columns not yet inside the region need looking at.
        int left = 0;
        while (left < r.x1 && p[left] == q[left])
            ++left;
        int right = surfaceWidth - 1;
        while (right > r.x2 && p[right] == q[right])
            --right;
        r.x1 = std::min(r.x1, left);
        r.x2 = std::max(r.x2, right);
        r.y1 = std::min(r.y1, y);
        r.y2 = y;
    }
    return r;
}

}  // namespace threebody
