#pragma once

// The 8 x 14 glyphs of the text grid, one for every byte value.

#include <array>
#include <cstdint>

#include "display/display.h"

namespace threebody {

// Fourteen pixel rows, top first; bit 7 of a row is the cell's leftmost pixel.
using Glyph = std::array<std::uint8_t, cellHeight>;

// Printable ASCII (32-126) and Latin-1 (160-255) come from Terminus Font 8 x 14; every other
// byte shows as a hollow box, so that a stray control code is visible rather than silent.
extern const std::array<Glyph, 256> fontGlyphs;

}  // namespace threebody
