#include "interactive/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>

namespace threebody {

std::ostream& operator<<(std::ostream& os, const PixelRect& r) {
    return os << '{' << r.x << ", " << r.y << ", " << r.w << " x " << r.h << '}';
}

namespace {

struct FrameCase {
    int w, h;
    PixelRect expected;
};

TEST(LargestFourByThreeIn, IsTheLargestCentredFourByThreeRectangle) {
    const FrameCase cases[] = {
        {1024, 768, {0, 0, 1024, 768}},      // exactly 4:3
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {800, 800, {0, 100, 800, 600}},      // tall: bars above and below
        {1001, 1000, {0, 124, 1001, 751}},   // 750.75 rounds up
        {1000, 1, {499, 0, 1, 1}},          {0, 600, {}}, {800, -1, {}},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(largestFourByThreeIn(c.w, c.h), c.expected) << c.w << " x " << c.h;
    }
}

TEST(LargestFourByThreeIn, NeverLeavesTheAreaAndKeepsTheShape) {
    for (int w = 1; w <= 300; w += 7) {
        for (int h = 1; h <= 300; h += 5) {
            const PixelRect r = largestFourByThreeIn(w, h);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.w, w);
            ASSERT_LE(r.y + r.h, h);
            // One side fills the area; the other is within half a pixel of 4:3.
            ASSERT_TRUE(r.w == w || r.h == h) << w << " x " << h;
            // Rounded to the nearest pixel: in an area wider than 4:3 the width is worked out
            // from the height (|w - 4h/3| <= 1/2), otherwise the height from the width
            // (|h - 3w/4| <= 1/2).
            const double off = std::abs(3.0 * r.w - 4.0 * r.h);
            if (3 * w >= 4 * h)
                ASSERT_LE(off, 1.5) << w << " x " << h;
            else
                ASSERT_LE(off, 2.0) << w << " x " << h;
        }
    }
}

struct FitCase {
    int w, h;
    PictureFilter filter;
    int maxTexture;
    PixelRect destination;
    int enlargedW, enlargedH;
    bool linear;
    bool integerDeclined = false;
};

void expectFits(const FitCase* begin, const FitCase* end) {
    for (const FitCase* c = begin; c != end; ++c) {
        const PictureFit fit = fitPicture(c->w, c->h, c->filter, c->maxTexture);
        const auto where = ::testing::Message()
                           << c->w << " x " << c->h << " filter " << static_cast<int>(c->filter);
        EXPECT_EQ(fit.destination, c->destination) << where;
        EXPECT_EQ(fit.enlargedWidth_px, c->enlargedW) << where;
        EXPECT_EQ(fit.enlargedHeight_px, c->enlargedH) << where;
        EXPECT_EQ(fit.linear, c->linear) << where;
        EXPECT_EQ(fit.integerDeclined, c->integerDeclined) << where;
    }
}

TEST(FitPicture, ChoosesTheRectangleAndTheSteps) {
    using F = PictureFilter;
    const FitCase cases[] = {
        // Sharp: nearest up to the next whole multiples, linear down to 4:3.
        {960, 720, F::sharp, 16384, {0, 0, 960, 720}, 1280, 1050, true},
        {1280, 1050, F::sharp, 16384, {0, 45, 1280, 960}, 1280, 1050, true},
        {1920, 1080, F::sharp, 16384, {240, 0, 1440, 1080}, 1920, 1400, true},
        {640, 480, F::sharp, 16384, {0, 0, 640, 480}, 640, 700, true},
        // Smaller than the surface: straight down with the linear filter.
        {400, 300, F::sharp, 16384, {0, 0, 400, 300}, 640, 350, true},
        // The enlargement stays within the renderer's texture limit.
        {3840, 2160, F::sharp, 2048, {480, 0, 2880, 2160}, 1920, 1750, true},
        // Nearest: straight to the 4:3 rectangle, no enlargement.
        {960, 720, F::nearest, 16384, {0, 0, 960, 720}, 640, 350, false},
        // A minimised window has nothing to show.
        {0, 0, F::sharp, 16384, {}, 640, 350, false},
        {0, 0, F::integer, 16384, {}, 640, 350, false},
    };
    expectFits(std::begin(cases), std::end(cases));
}

// Integer scaling by hand: the close pairs (kx across, ky down) are those whose ky / kx lies
// within 10 % of 48/35 = 1.371, that is from 1.247 to 1.509: 2 x 3, 3 x 4, 4 x 5, 4 x 6, ...
// The smallest, 2 x 3, needs 1280 x 1050. Below that the window is drawn as sharp would draw
// it: the 4:3 rectangle worked out from the window, enlarged to the next whole multiples.
TEST(FitPicture, IntegerUsesOnlyCloseWholeMultiplesElseDrawsSharp) {
    using F = PictureFilter;
    const FitCase cases[] = {
        // Too small for 2 x 3: sharp. 960 x 720 is 4:3 itself; 1280 x 1024 keeps its width
        // (960 = 1280 * 3/4 high, 32 above); 1366 x 768 keeps its height (1024 = 768 * 4/3
        // wide, 171 beside); 1920 x 1017 gives 1356 (1356.3) x 1017, 282 beside.
        {960, 720, F::integer, 16384, {0, 0, 960, 720}, 1280, 1050, true, true},
        {1280, 1024, F::integer, 16384, {0, 32, 1280, 960}, 1280, 1050, true, true},
        {1366, 768, F::integer, 16384, {171, 0, 1024, 768}, 1280, 1050, true, true},
        {1920, 1017, F::integer, 16384, {282, 0, 1356, 1017}, 1920, 1050, true, true},
        {1024, 768, F::integer, 16384, {0, 0, 1024, 768}, 1280, 1050, true, true},
        {1279, 1050, F::integer, 16384, {0, 45, 1279, 959}, 1280, 1050, true, true},
        {1280, 1049, F::integer, 16384, {0, 44, 1280, 960}, 1280, 1050, true, true},
        // Smaller than the surface: straight down, as sharp.
        {500, 300, F::integer, 16384, {50, 0, 400, 300}, 640, 350, true, true},
        // 2 x 3 fits exactly, or with bars: 1280 x 1050 centred.
        {1280, 1050, F::integer, 16384, {0, 0, 1280, 1050}, 640, 350, false},
        {1920, 1080, F::integer, 16384, {320, 15, 1280, 1050}, 640, 350, false},
        {1920, 1200, F::integer, 16384, {320, 75, 1280, 1050}, 640, 350, false},
        // 3 x 4 (1920 x 1400) is bigger than 2 x 3 wherever it fits.
        {1920, 1400, F::integer, 16384, {0, 0, 1920, 1400}, 640, 350, false},
        {2560, 1440, F::integer, 16384, {320, 20, 1920, 1400}, 640, 350, false},
        {1940, 1440, F::integer, 16384, {10, 20, 1920, 1400}, 640, 350, false},
        // Up to 6 x 6: 4 x 6 (area 24) beats 4 x 5 (20) and 3 x 4 (12).
        {3840, 2160, F::integer, 16384, {640, 30, 2560, 2100}, 640, 350, false},
        // A texture limit of 2048 leaves 3 x 5 at most: 3 x 4.
        {3840, 2160, F::integer, 2048, {960, 380, 1920, 1400}, 640, 350, false},
    };
    expectFits(std::begin(cases), std::end(cases));
}

TEST(FitPicture, IntegerIsWholeCloseToFourByThreeAndFitsOrDeclines) {
    for (int w = 300; w <= 4000; w += 97) {
        for (int h = 200; h <= 2400; h += 83) {
            const PictureFit fit = fitPicture(w, h, PictureFilter::integer);
            const PixelRect& d = fit.destination;
            ASSERT_LE(d.x + d.w, w);
            ASSERT_LE(d.y + d.h, h);
            ASSERT_EQ(fit.integerDeclined, w < 1280 || h < 1050) << w << " x " << h;
            if (fit.integerDeclined) {
                ASSERT_EQ(d, largestFourByThreeIn(w, h)) << w << " x " << h;
                continue;
            }
            ASSERT_EQ(d.w % 640, 0) << w << " x " << h;
            ASSERT_EQ(d.h % 350, 0) << w << " x " << h;
            ASSERT_FALSE(fit.linear);
            // The picture is 4:3 within 10 %: (d.w / d.h) against 4/3.
            const double shape = (3.0 * d.w) / (4.0 * d.h);
            ASSERT_LE(std::max(shape, 1 / shape), 1.10) << w << " x " << h;
        }
    }
}

TEST(OpeningWindowSize, IsFourByThreeInThreeQuartersOfTheDesktop) {
    struct Case {
        int w, h, expectedW, expectedH;
    };
    const Case cases[] = {
        {1920, 1080, 1080, 810},
        {1280, 1024, 960, 720},
        {3840, 2160, 2160, 1620},
        {400, 300, 320, 240},  // never smaller than the window's minimum
    };
    for (const Case& c : cases) {
        const WindowSize s = openingWindowSize(c.w, c.h);
        EXPECT_EQ(s.w, c.expectedW) << c.w << " x " << c.h;
        EXPECT_EQ(s.h, c.expectedH) << c.w << " x " << c.h;
    }
}

}  // namespace
}  // namespace threebody
