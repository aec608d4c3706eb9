#pragma once

// Where the 640 x 350 surface goes in a window. The surface was made for a 4:3 screen, so its
// pixels are shown 48/35 times as tall as they are wide; a picture with square pixels would
// flatten the discs and the square viewport.

namespace threebody {

enum class PictureFilter {
    // Nearest-neighbour up to whole multiples of the surface, then linear down to 4:3: crisp,
    // with every row and column the same size.
    sharp,
    // Whole multiples on each axis only, the largest pair within 10 % of 4:3; letterboxed.
    // Where no such pair fits, drawn as sharp (PictureFit::integerDeclined).
    integer,
    // Nearest-neighbour straight to the 4:3 rectangle; some rows come out a pixel taller.
    nearest,
};

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PictureFit {
    // In the window's real pixels (not points), centred, the rest letterboxed.
    PixelRect destination;
    // Size the surface is first enlarged to by nearest-neighbour; the surface's own size when
    // there is no such step.
    int enlargedWidth_px = 0;
    int enlargedHeight_px = 0;
    // Whether the last step to the destination filters linearly.
    bool linear = false;
    // Integer scaling was asked for, but no close pair of whole multiples fits: the picture
    // is drawn as sharp draws it.
    bool integerDeclined = false;
};

// The smallest window that integer scaling fits: 2 x 3 whole multiples of the surface.
inline constexpr int integerMinimumWidth_px = 1280;
inline constexpr int integerMinimumHeight_px = 1050;

// The largest 4:3 rectangle inside an area, centred in it. Empty for an empty area.
PixelRect largestFourByThreeIn(int areaWidth_px, int areaHeight_px);

// How to show the surface in a window whose drawable is output_px wide and high. The enlarged
// size never exceeds maxTexture_px on either axis (the renderer's texture limit).
PictureFit fitPicture(int outputWidth_px, int outputHeight_px, PictureFilter filter,
                      int maxTexture_px = 16384);

// The window's size on opening: the largest 4:3 size within about three quarters of the
// desktop's usable area, but never below 320 x 240.
struct WindowSize {
    int w = 0, h = 0;
};
WindowSize openingWindowSize(int desktopWidth, int desktopHeight);

}  // namespace threebody
