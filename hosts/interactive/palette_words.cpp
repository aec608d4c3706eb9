/*
 * Packs each palette entry into one opaque word; the two functions differ only in whether red or
 * blue takes the higher bits.
 */
#include "interactive/palette_words.h"

namespace threebody {

PaletteWords paletteArgb() {
    PaletteWords words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Rgb c = palette[i];
        words[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return words;
}

PaletteWords paletteRgba() {
    PaletteWords words{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Rgb c = palette[i];
        words[i] = 0xFF000000u | std::uint32_t{c.b} << 16 | std::uint32_t{c.g} << 8 | c.r;
    }
    return words;
}

}  // namespace threebody
