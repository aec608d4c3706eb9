#include <gtest/gtest.h>

#include <cstring>

#include "interactive/palette_words.h"

namespace threebody {
namespace {

// Colours whose channels all differ, so that a swapped channel shows: brown (AA 55 00), light
// blue (55 55 FF), light red (FF 55 55), yellow (FF FF 55); black and white at the ends.
TEST(PaletteWords, PackTheChannelsInEachOrder) {
    struct Case {
        int colour;
        std::uint32_t argb, rgba;
    };
    const Case cases[] = {
        {0, 0xFF000000u, 0xFF000000u},  {1, 0xFF0000AAu, 0xFFAA0000u},
        {6, 0xFFAA5500u, 0xFF0055AAu},  {9, 0xFF5555FFu, 0xFFFF5555u},
        {12, 0xFFFF5555u, 0xFF5555FFu}, {14, 0xFFFFFF55u, 0xFF55FFFFu},
        {15, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    const PaletteWords argb = paletteArgb();
    const PaletteWords rgba = paletteRgba();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(argb[static_cast<std::size_t>(c.colour)], c.argb);
        EXPECT_EQ(rgba[static_cast<std::size_t>(c.colour)], c.rgba);
    }
    // In memory the canvas's bytes read red, green, blue, alpha.
    const std::uint32_t brown = rgba[6];
    unsigned char bytes[4];
    std::memcpy(bytes, &brown, 4);
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[1], 0x55);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0xFF);
}

}  // namespace
}  // namespace threebody
