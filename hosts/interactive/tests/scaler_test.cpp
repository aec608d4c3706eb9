/*
 * Checks the surface scaler against slower, independent calculations of the same picture. scaled()
 * prepares a fresh scaler and returns a tightly packed ARGB image for a given fit. That image is
 * compared with a floating-point model of linear sampling, with integer pixel-centre arithmetic,
 * or with one flat colour. Two further tests take it as the expected result for rescaling by
 * region and for rows written at a wider pitch.
 */
#include "interactive/scaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace threebody {
namespace {

// A surface where neighbouring pixels differ, so that a sample taken from the wrong pixel
// or blended with the wrong weight shows.
Surface patterned() {
    Surface s{};
    for (int y = 0; y < surfaceHeight; ++y) {
        for (int x = 0; x < surfaceWidth; ++x) {
            // The product term changes every 5 columns and 3 rows, so rows are not plain shifts of
            // one another. At x = 10, y = 6 the sum is 70 + 18 + 2 * 2 = 92, and at x = 11 it is
            // 99, before the remainder makes it a palette index.
            s[static_cast<std::size_t>(y) * surfaceWidth + x] =
                static_cast<std::uint8_t>((x * 7 + y * 3 + (x / 5) * (y / 3)) % colourCount);
        }
    }
    return s;
}

std::vector<std::uint32_t> scaled(const PictureFit& fit, const Surface& s) {
    SurfaceScaler scaler;
    prepareScaler(scaler, fit);
    std::vector<std::uint32_t> out(static_cast<std::size_t>(fit.destination.w) * fit.destination.h);
    scaleSurface(scaler, s, palette, out.data(), fit.destination.w);
    return out;
}

double channel(const Rgb& c, int k) {
    return k == 0 ? c.r : k == 1 ? c.g : c.b;
}

// The two steps as a graphics card takes them: the surface copied to whole multiples, then
// sampled linearly at each output pixel's centre, texel centres at half-integers, edges
// clamped.
double referenceChannel(const Surface& s, const PictureFit& fit, int u, int v, int k) {
    const int ew = fit.enlargedWidth_px, eh = fit.enlargedHeight_px;
    const int kx = ew / surfaceWidth, ky = eh / surfaceHeight;
    // The last 0.5 moves to coordinates where texel centres are whole numbers. With ew = 1280 and
    // a destination 960 wide, u = 0 gives 0.5 * 1280 / 960 - 0.5 = 0.167, so texel 0 weighs 0.833
    // and texel 1 weighs 0.167.
    const double cx = (u + 0.5) * ew / fit.destination.w - 0.5;
    const double cy = (v + 0.5) * eh / fit.destination.h - 0.5;
    // floor rather than a cast: cx is negative at the left edge when the destination is wider than
    // the enlargement, and truncating it to 0 would give a negative weight.
    const double x0 = std::floor(cx), y0 = std::floor(cy);
    const double fx = cx - x0, fy = cy - y0;
    const auto at = [&](double ex, double ey) {
        // Clamped before dividing, so texel -1 reads pixel 0 and texel ew reads the last pixel.
        // With kx = 2, texels 0 and 1 both come from pixel 0.
        const int x = std::clamp(static_cast<int>(ex), 0, ew - 1) / kx;
        const int y = std::clamp(static_cast<int>(ey), 0, eh - 1) / ky;
        return channel(palette[s[static_cast<std::size_t>(y) * surfaceWidth + x]], k);
    };
    const double top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
    const double bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

int channelOf(std::uint32_t argb, int k) {
    return (argb >> (16 - 8 * k)) & 0xFF;
}

TEST(ScaleSurface, SharpMatchesTheTwoStepsOfAGraphicsCard) {
    const Surface s = patterned();
    // Against a 640 x 480 surface: 1.5 and 2.25 times, a reduction to 0.625, and a window that is
    // not 4:3.
    for (const auto& [w, h] : {std::pair{960, 720}, {1440, 1080}, {400, 300}, {1000, 777}}) {
        const PictureFit fit = fitPicture(w, h, PictureFilter::sharp);
        ASSERT_TRUE(fit.linear);
        const std::vector<std::uint32_t> out = scaled(fit, s);
        int worst = 0;
        for (int v = 0; v < fit.destination.h; ++v) {
            for (int u = 0; u < fit.destination.w; ++u) {
                const std::uint32_t px = out[static_cast<std::size_t>(v) * fit.destination.w + u];
                ASSERT_EQ(px >> 24, 0xFFu);
                for (int k = 0; k < 3; ++k) {
                    const double expected = referenceChannel(s, fit, u, v, k);
                    worst = std::max(
                        worst,
                        static_cast<int>(std::lround(std::abs(channelOf(px, k) - expected))));
                }
            }
        }
        // Weights in 256ths and two roundings to bytes: within two levels.
        EXPECT_LE(worst, 2) << w << " x " << h;
    }
}

TEST(ScaleSurface, NearestTakesThePixelUnderEachCentre) {
    const Surface s = patterned();
    for (const PictureFilter filter : {PictureFilter::nearest, PictureFilter::integer}) {
        const PictureFit fit = fitPicture(1400, 1050, filter);
        ASSERT_FALSE(fit.linear);
        const std::vector<std::uint32_t> out = scaled(fit, s);
        const int dw = fit.destination.w, dh = fit.destination.h;
        for (int v = 0; v < dh; ++v) {
            for (int u = 0; u < dw; ++u) {
                // The centre (u + 0.5) * surfaceWidth / dw with both sides doubled, so integer
                // division floors it exactly. From 640 pixels to 1400, u = 1 gives 1920 / 2800 = 0
                // and u = 2 gives 3200 / 2800 = 1.
                const int x = (2 * u + 1) * surfaceWidth / (2 * dw);
                const int y = (2 * v + 1) * surfaceHeight / (2 * dh);
                const Rgb& c = palette[s[static_cast<std::size_t>(y) * surfaceWidth + x]];
                const std::uint32_t expected = 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b;
                ASSERT_EQ(out[static_cast<std::size_t>(v) * dw + u], expected)
                    << "filter " << static_cast<int>(filter) << " at " << u << ", " << v;
            }
        }
    }
}

// Every blend here mixes a colour with itself, so the result must be exact, without the two levels
// allowed above. Weights that did not add up to a whole would darken or brighten it.
TEST(ScaleSurface, AFlatSurfaceStaysExactlyItsColour) {
    for (int colour = 0; colour < colourCount; ++colour) {
        Surface s{};
        s.fill(static_cast<std::uint8_t>(colour));
        const PictureFit fit = fitPicture(1000, 750, PictureFilter::sharp);
        const Rgb& c = palette[static_cast<std::size_t>(colour)];
        const std::uint32_t expected = 0xFF000000u | (c.r << 16) | (c.g << 8) | c.b;
        for (const std::uint32_t px : scaled(fit, s))
            ASSERT_EQ(px, expected) << colour;
    }
}

TEST(ScaleSurface, RescalingTheChangedRegionsGivesTheWholePicture) {
    for (const PictureFilter filter : {PictureFilter::sharp, PictureFilter::nearest}) {
        const PictureFit fit = fitPicture(1000, 750, filter);
        const Surface before = patterned();
        Surface after = before;
        // Two changes, as two discs make: rows 100 to 103 at x 200 to 259, and one pixel at
        // the surface's far corner.
        for (int y = 100; y <= 103; ++y) {
            // The bounds 200 and 259 expected below need patterned() to differ from 12 in both end
            // columns, in at least one of these rows. Likewise the corner must not already be 15.
            for (int x = 200; x < 260; ++x)
                after[static_cast<std::size_t>(y) * surfaceWidth + x] = 12;
        }
        after[surfaceWidth * surfaceHeight - 1] = 15;

        SurfaceRegion regions[maxChangedRegions];
        const int n = changedRegions(after, before, regions, maxChangedRegions);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(regions[0].x1, 200);
        EXPECT_EQ(regions[0].x2, 259);
        EXPECT_EQ(regions[0].y1, 96);  // the band of rows 96 to 111
        EXPECT_EQ(regions[0].y2, 111);
        EXPECT_EQ(regions[1].x1, surfaceWidth - 1);
        EXPECT_EQ(regions[1].y2, surfaceHeight - 1);

        SurfaceScaler scaler;
        prepareScaler(scaler, fit);
        const int w = fit.destination.w;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * fit.destination.h);
        // The whole old picture has to be in out first, because the two regional calls leave the
        // rest of it as it was.
        scaleSurface(scaler, before, palette, out.data(), w);
        const PixelRect first = scaleSurface(scaler, after, palette, out.data(), w, regions[0]);
        scaleSurface(scaler, after, palette, out.data(), w, regions[1]);
        EXPECT_EQ(out, scaled(fit, after)) << "filter " << static_cast<int>(filter);

        // Only the output over the first region, and its blended neighbours, is rewritten.
        const double kx = static_cast<double>(fit.destination.w) / surfaceWidth;
        const double ky = static_cast<double>(fit.destination.h) / surfaceHeight;
        // 260 and 112 are one past the region's last column and row. With a destination 1000 wide,
        // kx is 1.5625, so x may start no earlier than 312 - 2 = 310 and end no later than 406 + 2
        // = 408.
        EXPECT_GE(first.x, static_cast<int>(200 * kx) - 2);
        EXPECT_LE(first.x + first.w, static_cast<int>(260 * kx) + 2);
        EXPECT_GE(first.y, static_cast<int>(96 * ky) - 2);
        EXPECT_LE(first.y + first.h, static_cast<int>(112 * ky) + 2);
    }
}

TEST(ChangedRegions, FindsNothingInAnUnchangedSurface) {
    const Surface s = patterned();
    SurfaceRegion regions[maxChangedRegions];
    EXPECT_EQ(changedRegions(s, s, regions, maxChangedRegions), 0);
}

TEST(ScaleSurface, WritesRowsAtThePitch) {
    const Surface s = patterned();
    const PictureFit fit = fitPicture(800, 600, PictureFilter::sharp);
    SurfaceScaler scaler;
    prepareScaler(scaler, fit);
    // The 13 spare pixels in each row keep the filler unless a row runs over. Its top byte is
    // 0x12, while scaled pixels carry 0xFF there, so the two cannot be confused.
    const int pitch = fit.destination.w + 13;
    std::vector<std::uint32_t> out(static_cast<std::size_t>(pitch) * fit.destination.h, 0x12345678);
    scaleSurface(scaler, s, palette, out.data(), pitch);
    const std::vector<std::uint32_t> packed = scaled(fit, s);
    for (int v = 0; v < fit.destination.h; ++v) {
        for (int u = 0; u < pitch; ++u) {
            const std::uint32_t px = out[static_cast<std::size_t>(v) * pitch + u];
            if (u < fit.destination.w) {
                ASSERT_EQ(px, packed[static_cast<std::size_t>(v) * fit.destination.w + u]);
            } else {
                ASSERT_EQ(px, 0x12345678u) << "wrote past the row at " << u << ", " << v;
            }
        }
    }
}

}  // namespace
}  // namespace threebody
