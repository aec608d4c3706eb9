#include "interactive/fit.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(FourByThree, IsTheLargestCentredFourByThreeRectangle) {
    const FrameCase cases[] = {
        {1024, 768, {0, 0, 1024, 768}},      // exactly 4:3
        {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
        {800, 800, {0, 100, 800, 600}},      // tall: bars above and below
        {1001, 1000, {0, 124, 1001, 751}},   // 750.75 rounds up
        {1000, 1, {499, 0, 1, 1}},          {0, 600, {}}, {800, -1, {}},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(fourByThree(c.w, c.h), c.expected) << c.w << " x " << c.h;
    }
}

TEST(FourByThree, NeverLeavesTheAreaAndKeepsTheShape) {
    for (int w = 1; w <= 300; w += 7) {
        for (int h = 1; h <= 300; h += 5) {
            const PixelRect r = fourByThree(w, h);
            ASSERT_GE(r.x, 0);
            ASSERT_GE(r.y, 0);
            ASSERT_LE(r.x + r.w, w);
            ASSERT_LE(r.y + r.h, h);
            // One side fills the area; the other is within half a pixel of 4:3.
            ASSERT_TRUE(r.w == w || r.h == h) << w << " x " << h;
            ASSERT_LE(std::abs(3.0 * r.w - 4.0 * r.h), 2.0) << w << " x " << h;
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
};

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
        // Integer: whole multiples close to the true pixel shape, letterboxed.
        {1920, 1080, F::integer, 16384, {320, 15, 1280, 1050}, 640, 350, false},
        {2560, 1440, F::integer, 16384, {320, 20, 1920, 1400}, 640, 350, false},
        {3840, 2160, F::integer, 16384, {640, 30, 2560, 2100}, 640, 350, false},
        // No close multiple fits: the truest one that does.
        {1024, 768, F::integer, 16384, {192, 209, 640, 350}, 640, 350, false},
        // Not even one multiple fits: shown as the sharp filter would.
        {500, 300, F::integer, 16384, {50, 0, 400, 300}, 640, 350, true},
        // A minimised window has nothing to show.
        {0, 0, F::sharp, 16384, {}, 640, 350, false},
    };
    for (const FitCase& c : cases) {
        const PictureFit fit = fitPicture(c.w, c.h, c.filter, c.maxTexture);
        const auto where = ::testing::Message()
                           << c.w << " x " << c.h << " filter " << static_cast<int>(c.filter);
        EXPECT_EQ(fit.destination, c.destination) << where;
        EXPECT_EQ(fit.enlargedWidth_px, c.enlargedW) << where;
        EXPECT_EQ(fit.enlargedHeight_px, c.enlargedH) << where;
        EXPECT_EQ(fit.linear, c.linear) << where;
    }
}

TEST(FitPicture, IntegerMultiplesAreWholeAndFit) {
    for (int w = 640; w <= 4000; w += 97) {
        for (int h = 350; h <= 2400; h += 83) {
            const PictureFit fit = fitPicture(w, h, PictureFilter::integer);
            const PixelRect& d = fit.destination;
            ASSERT_EQ(d.w % 640, 0) << w << " x " << h;
            ASSERT_EQ(d.h % 350, 0) << w << " x " << h;
            ASSERT_LE(d.x + d.w, w);
            ASSERT_LE(d.y + d.h, h);
            ASSERT_FALSE(fit.linear);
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
