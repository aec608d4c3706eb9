#pragma once

// The 16-colour palette as the 32-bit pixels the screens want, opaque.

#include <array>
#include <cstdint>

#include "display/display.h"

namespace threebody {

using PaletteWords = std::array<std::uint32_t, colourCount>;

// 0xAARRGGBB words: SDL's ARGB8888 textures and the window's own pixels.
PaletteWords paletteArgb();
// The bytes red, green, blue, alpha in memory, as a canvas's image data holds them: on a
// little-endian machine (x86, WebAssembly) the word 0xAABBGGRR.
PaletteWords paletteRgba();

}  // namespace threebody
