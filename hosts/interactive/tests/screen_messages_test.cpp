// Where the messages go on the screen, and how they are drawn: in the band beside or below the
// picture, or as a strip over its bottom edge, never past the screen; in the font's pixels.

#include <gtest/gtest.h>

#include <vector>

#include "display/font.h"
#include "interactive/palette_words.h"
#include "interactive/screen_messages.h"

using namespace threebody;

namespace {

using Kind = ScreenMessageKind;

const std::vector<ScreenMessage> messages = {
    {Kind::readout, "sequence 3 of 8 \u00b7 t 2.41 of 7.00 \u00b7 2,000 steps a second"},
    {Kind::badge, "paused"},
    {Kind::badge, "run 3 ended; Pause goes on"},
    {Kind::news, "saved three-body-1.png"},
};

bool inside(const PixelRect& inner, const PixelRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

}  // namespace

// Each screen: its size, where the picture is (the 4:3 fit), and the area the boxes must
// keep to.
TEST(ScreenMessages, EveryBoxInItsBandOrStrip) {
    struct Case {
        const char* name;
        int w, h;
        PixelRect picture;
        PixelRect area;
        bool overPicture;
    };
    const Case cases[] = {
        {"1920 x 1080: the bands beside",
         1920,
         1080,
         {240, 0, 1440, 1080},
         {0, 0, 1920, 1080},
         false},
        {"800 x 800: the band below", 800, 800, {0, 100, 800, 600}, {0, 700, 800, 100}, false},
        {"640 x 480: a strip over the bottom", 640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}, true},
    };
    for (const Case& c : cases) {
        const ScreenLayout layout = layoutScreenMessages(messages, c.w, c.h, c.picture);
        EXPECT_EQ(layout.scale, c.h >= 1080 ? 2 : 1) << c.name;
        ASSERT_EQ(layout.boxes.size(), messages.size()) << c.name;
        for (std::size_t i = 0; i < layout.boxes.size(); ++i) {
            const ScreenTextBox& b = layout.boxes[i];
            EXPECT_TRUE(inside(b.rect, c.area)) << c.name << " box " << i;
            EXPECT_EQ(overlap(b.rect, c.picture), c.overPicture) << c.name << " box " << i;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(overlap(b.rect, layout.boxes[j].rect)) << c.name << i << j;
            for (const std::string& line : b.lines)
                EXPECT_LE(screenTextLength(line) * 8 * layout.scale + 8 * layout.scale, b.rect.w);
        }
    }
    // With no band, the strip keeps to the picture's bottom edge: the lowest box ends within
    // a few pixels of it.
    const ScreenLayout strip = layoutScreenMessages(messages, 640, 480, {0, 0, 640, 480});
    int lowest = 0;
    for (const ScreenTextBox& b : strip.boxes)
        lowest = std::max(lowest, b.rect.y + b.rect.h);
    EXPECT_GE(lowest, 470);
}

TEST(ScreenMessages, WrapsAtSpaces) {
    EXPECT_EQ(wrapScreenText("run 3 ended; Pause goes on", 12),
              (std::vector<std::string>{"run 3 ended;", "Pause goes", "on"}));
    EXPECT_EQ(wrapScreenText("\u25cf recording 0:07", 20),
              (std::vector<std::string>{"\u25cf recording 0:07"}));
    EXPECT_EQ(wrapScreenText("saved abcdefghij", 4),
              (std::vector<std::string>{"save", "d", "abcd", "efgh", "ij"}));
    EXPECT_TRUE(wrapScreenText("", 4).empty());
}

// A box drawn at scale 2: its background, and each letter as the font's glyph, each font
// pixel a 2 x 2 square.
TEST(ScreenMessages, DrawsTheFontsGlyphs) {
    const PaletteWords palette = paletteArgb();
    ScreenTextBox box{{10, 20, 8 * 2 * 2 + 16, 14 * 2 + 16}, colour::blue, colour::white, {"Hi"}};
    const int w = 100, h = 80;
    std::vector<std::uint32_t> pixels(w * h, 0x12345678u);
    drawScreenTextBox(box, 2, palette, pixels.data(), w, w, h);
    EXPECT_EQ(pixels[0], 0x12345678u) << "outside the box nothing changes";
    EXPECT_EQ(pixels[20 * w + 10], palette[colour::blue]);
    for (int letter = 0; letter < 2; ++letter) {
        const Glyph& g = fontGlyphs[static_cast<unsigned char>("Hi"[letter])];
        for (int y = 0; y < 28; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool on = (g[static_cast<std::size_t>(y / 2)] & (0x80 >> (x / 2))) != 0;
                const std::uint32_t p = pixels[(28 + y) * w + 18 + letter * 16 + x];
                ASSERT_EQ(p, on ? palette[colour::white] : palette[colour::blue])
                    << letter << " " << x << "," << y;
            }
        }
    }
}
