#pragma once

// The messages on the screen, where no title bar shows them (full screen, a window without
// one): where each goes and how it is drawn, written once for every host. The layout puts
// the controls' messages in boxes of text, in the letterbox band beside or below the picture,
// or as a strip along the picture's bottom edge where there is no band; the host draws the
// boxes over what it shows, never into the picture, as the key panel is.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/font.h"
#include "interactive/fit.h"
#include "interactive/host_controls.h"

namespace threebody {

struct ScreenTextBox {
    PixelRect rect;  // in the screen's real pixels
    std::uint8_t background = 0;
    std::uint8_t colour = 15;
    std::vector<std::string> lines;  // UTF-8, each within the box
    friend bool operator==(const ScreenTextBox&, const ScreenTextBox&) = default;
};

struct ScreenLayout {
    int scale = 1;  // each font pixel drawn scale x scale
    std::vector<ScreenTextBox> boxes;
    friend bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};

// The messages, in order, laid out on a screen outputWidth x outputHeight real pixels with
// the picture at picture. Beside a picture with bands at least screenBandColumns characters
// wide: badges and news down the left band, the read-out down the right; below one with a
// band under it: one box a message from the band's top; with no band: boxes upward from the
// picture's bottom edge.
ScreenLayout layoutScreenMessages(std::span<const ScreenMessage> messages, int outputWidth,
                                  int outputHeight, const PixelRect& picture);
inline constexpr int screenBandColumns = 12;

// The font pixel size for a screen this many real pixels high: 1 up to 1079, 2 from 1080.
int screenTextScale(int outputHeight);
// The words of text in lines of at most columns characters, broken at spaces; a word longer
// than a line goes on over the next.
std::vector<std::string> wrapScreenText(std::string_view text, int columns);
// The glyph of a character: the font's for U+0000-U+00FF, a disc for U+25CF and a dash for
// U+2013 and U+2014, and the font's box for anything else.
const Glyph& screenGlyph(std::uint32_t codePoint);
// Characters in text, as the boxes count them.
int screenTextLength(std::string_view text);

// Draws a box into pixels (pitch_px words a row, the screen's origin at pixels[0]) in the
// palette's words, clipped to width x height.
void drawScreenTextBox(const ScreenTextBox& box, int scale, std::span<const std::uint32_t> palette,
                       std::uint32_t* pixels, int pitch_px, int width, int height);

}  // namespace threebody
