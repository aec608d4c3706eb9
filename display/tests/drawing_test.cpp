// The graphics state, the world mapping, circles, fills and clears, pixel by pixel.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "support.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Corners {
    std::int16_t x1, y1, x2, y2;
};

// The picture a set of pixels makes, for comparing shapes: '#' where the colour is, '.' not.
std::vector<std::string> picture(const Layer& l, int x0, int y0, int width, int height,
                                 int colour) {
    std::vector<std::string> rows;
    for (int y = y0; y < y0 + height; ++y) {
        std::string row;
        for (int x = x0; x < x0 + width; ++x)
            row += l.pixel(x, y) == colour ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(EnterGraphicsMode, StartsBlankWithTheDefaultState) {
    auto l = std::make_unique<Layer>();
    l->ds.surface.fill(5);
    l->ds.foregroundColour = 3;
    l->ds.cursorRow = 7;
    l->ds.cursorColumn = 9;
    const auto before = l->ds.surfaceGeneration;
    enterGraphicsMode(l->ds);
    for (std::uint8_t p : l->ds.surface)
        ASSERT_EQ(p, 0);
    EXPECT_EQ(l->ds.mode, DisplayMode::graphics);
    EXPECT_EQ(l->ds.foregroundColour, 15);
    EXPECT_EQ(l->ds.cursorRow, 1);
    EXPECT_EQ(l->ds.cursorColumn, 1);
    EXPECT_FALSE(l->ds.viewport.active);
    EXPECT_FALSE(l->ds.worldWindow.active);
    EXPECT_GT(l->ds.surfaceGeneration, before);
}

TEST(SetViewport, FillsFramesAndClipsWithTheCornersInEitherOrder) {
    const Corners orders[] = {
        {180, 17, 595, 330}, {595, 330, 180, 17}, {180, 330, 595, 17}, {595, 17, 180, 330}};
    for (const Corners& c : orders) {
        auto l = std::make_unique<Layer>();
        enterGraphicsMode(l->ds);
        floodFill(l->ds, 1, 1, 9, 9);
        for (std::uint8_t p : l->ds.surface)
            ASSERT_EQ(p, 9) << "the start-up fill";
        setViewport(l->ds, c.x1, c.y1, c.x2, c.y2, 0, 14);
        const Viewport& v = l->ds.viewport;
        EXPECT_TRUE(v.active);
        EXPECT_EQ(v.x1, 180);
        EXPECT_EQ(v.y1, 17);
        EXPECT_EQ(v.x2, 595);
        EXPECT_EQ(v.y2, 330);
        for (int y = 0; y < surfaceHeight; ++y) {
            for (int x = 0; x < surfaceWidth; ++x) {
                const bool in = x >= 180 && x <= 595 && y >= 17 && y <= 330;
                const bool frame = !in && x >= 179 && x <= 596 && y >= 16 && y <= 331;
                ASSERT_EQ(l->pixel(x, y), in      ? 0
                                          : frame ? 14
                                                  : 9)
                    << "(" << x << ", " << y << ") corners " << c.x1 << "," << c.y1 << " " << c.x2
                    << "," << c.y2;
            }
        }
    }
}

TEST(SetViewport, FrameAtTheSurfaceEdgeIsClippedToTheSurfaceAndMinusOneDrawsNothing) {
    auto l = std::make_unique<Layer>();
    enterGraphicsMode(l->ds);
    floodFill(l->ds, 1, 1, 9);
    setViewport(l->ds, 0, 0, 639, 10, -1, 14);
    // The frame's top, left and right lie off the surface; only its bottom row shows.
    for (int x = 0; x < surfaceWidth; ++x) {
        EXPECT_EQ(l->pixel(x, 11), 14) << x;
        EXPECT_EQ(l->pixel(x, 0), 9) << x;
    }
    EXPECT_EQ(l->pixel(0, 5), 9);
    const Surface before = l->ds.surface;
    const auto generation = l->ds.surfaceGeneration;
    setViewport(l->ds, 10, 20, 30, 40, -1, -1);
    EXPECT_EQ(differingPixels(before, l->ds.surface), 0);
    EXPECT_EQ(l->ds.surfaceGeneration, generation);
}

TEST(WorldMapping, BothWindowsPutTheCentreAndCornersOnTheSamePixels) {
    struct Case {
        float half;
        double horizontal, vertical;
    };
    const Case cases[] = {{1.0f, 207.5, 156.5}, {1.5f, 415.0 / 3, 313.0 / 3}};
    for (const Case& c : cases) {
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        setWorldWindow(l->ds, -c.half, -c.half, c.half, c.half);
        EXPECT_EQ(l->ds.worldWindow.horizontalScale, c.horizontal);
        EXPECT_EQ(l->ds.worldWindow.verticalScale, c.vertical);
        struct Point {
            float x, y;
            std::int64_t px, py;
        };
        const Point points[] = {{0, 0, 388, 173},
                                {-c.half, c.half, 180, 17},
                                {c.half, -c.half, 595, 330},
                                {-c.half, -c.half, 180, 330},
                                {c.half, c.half, 595, 17}};
        for (const Point& p : points) {
            DevicePoint d{};
            ASSERT_TRUE(mapToDevice(l->ds, p.x, p.y, d));
            EXPECT_EQ(d.x, p.px) << "half-width " << c.half << " at " << p.x << "," << p.y;
            EXPECT_EQ(d.y, p.py) << "half-width " << c.half << " at " << p.x << "," << p.y;
        }
    }
}

TEST(WorldMapping, CornersAreSortedAndEqualOnesAreRefused) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    setWorldWindow(l->ds, 1, 1, -1, -1);
    EXPECT_EQ(l->ds.worldWindow.x1, -1.0);
    EXPECT_EQ(l->ds.worldWindow.y2, 1.0);
    DevicePoint d{};
    ASSERT_TRUE(mapToDevice(l->ds, -1, 1, d));
    EXPECT_EQ(d.x, 180);
    EXPECT_EQ(d.y, 17);
}

TEST(WorldMapping, DevicePointsRoundHalfToEvenFromTheViewportOrigin) {
    struct Case {
        bool viewport;
        float x, y;
        std::int64_t px, py;
    };
    const Case cases[] = {
        {false, 2.5f, 3.5f, 2, 4}, {false, -0.5f, -1.5f, 0, -2}, {false, 1.4999999f, 0.5f, 1, 0},
        {true, 0, 0, 180, 17},     {true, 2.5f, 3.5f, 182, 21},  {true, -181.5f, -17.5f, -2, -1},
    };
    for (const Case& c : cases) {
        auto l = std::make_unique<Layer>();
        enterGraphicsMode(l->ds);
        if (c.viewport)
            setViewport(l->ds, 180, 17, 595, 330, -1, -1);
        DevicePoint d{};
        ASSERT_TRUE(mapToDevice(l->ds, c.x, c.y, d));
        EXPECT_EQ(d.x, c.px) << c.x;
        EXPECT_EQ(d.y, c.py) << c.y;
    }
}

TEST(WorldMapping, FarAwayPointsLandOutsideAndUnusableOnesAreNoPixel) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    DevicePoint d{};
    ASSERT_TRUE(mapToDevice(l->ds, 10000, 0, d));
    EXPECT_EQ(d.x, 180 + 2075208);  // rne(10001 * 207.5) = 2075207.5 -> even 2075208
    EXPECT_EQ(d.y, 173);
    ASSERT_TRUE(mapToDevice(l->ds, -10000, -10000, d));
    EXPECT_LT(d.x, 0);
    EXPECT_GT(d.y, 330);
    const float unusable[][2] = {{notANumber, 0}, {0, notANumber}, {infinity, 0},
                                 {0, -infinity},  {3e38f, 0},      {0, -3e38f}};
    for (const auto& p : unusable)
        EXPECT_FALSE(mapToDevice(l->ds, p[0], p[1], d)) << p[0] << "," << p[1];
}

TEST(DrawCircle, TheProgramsDiscIsTheRingOfAFiveByThreeBlockThenFilled) {
    for (const float half : {1.0f, 1.5f}) {
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        setWorldWindow(l->ds, -half, -half, half, half);
        const Surface before = l->ds.surface;
        drawCircle(l->ds, 0, 0, 0.012f, 12);
        const std::vector<std::string> ring = {".......", ".#####.", ".#...#.", ".#####.",
                                               "......."};
        EXPECT_EQ(picture(*l, 385, 171, 7, 5, 12), ring) << "half-width " << half;
        EXPECT_EQ(differingPixels(before, l->ds.surface), 12);
        floodFill(l->ds, 0, 0, 12);
        const std::vector<std::string> disc = {".......", ".#####.", ".#####.", ".#####.",
                                               "......."};
        EXPECT_EQ(picture(*l, 385, 171, 7, 5, 12), disc) << "half-width " << half;
        EXPECT_EQ(differingPixels(before, l->ds.surface), 15);
    }
}

TEST(DrawCircle, OutlinesAndFillsForSmallPixelRadii) {
    struct Case {
        float radius;
        std::vector<std::string> outline, filled;
    };
    // Without a window the radius is in pixels; centre in the middle of each picture.
    const Case cases[] = {
        {0.4f, {"...", ".#.", "..."}, {"...", ".#.", "..."}},
        {0.5f, {"...", ".#.", "..."}, {"...", ".#.", "..."}},  // half to even: 0
        {1.0f,
         {".....", "..#..", ".#.#.", "..#..", "....."},
         {".....", "..#..", ".###.", "..#..", "....."}},
        {1.5f,
         {".......", ".#####.", ".#...#.", ".#####.", "......."},
         {".......", ".#####.", ".#####.", ".#####.", "......."}},
        {2.5f,
         {".......", ".#####.", ".#...#.", ".#####.", "......."},
         {".......", ".#####.", ".#####.", ".#####.", "......."}},
        {3.0f,
         {".........", "...###...", ".##...##.", ".#.....#.", ".##...##.", "...###...",
          "........."},
         {".........", "...###...", ".#######.", ".#######.", ".#######.", "...###...",
          "........."}},
    };
    for (const Case& c : cases) {
        auto l = std::make_unique<Layer>();
        enterGraphicsMode(l->ds);
        const int width = static_cast<int>(c.outline[0].size());
        const int height = static_cast<int>(c.outline.size());
        const int x0 = 100 - width / 2, y0 = 50 - height / 2;
        drawCircle(l->ds, 100, 50, c.radius, 4);
        EXPECT_EQ(picture(*l, x0, y0, width, height, 4), c.outline) << c.radius;
        floodFill(l->ds, 100, 50, 4);
        EXPECT_EQ(picture(*l, x0, y0, width, height, 4), c.filled) << c.radius;
    }
}

TEST(DrawCircle, ColourMinusOneIsTheTextColour) {
    auto l = std::make_unique<Layer>();
    enterGraphicsMode(l->ds);
    setTextColour(l->ds, 6);
    drawCircle(l->ds, 100, 50, 0, -1);
    EXPECT_EQ(l->pixel(100, 50), 6);
    floodFill(l->ds, 200, 50, -1);
    EXPECT_EQ(l->pixel(0, 0), 6);
    EXPECT_EQ(l->pixel(100, 50), 6);
}

TEST(DrawCircle, NothingOutsideTheViewportChangesAndTheFrameStays) {
    struct Case {
        float x, y, radius;
    };
    const Case cases[] = {{1, 0, 0.1f}, {-1, 0, 0.1f},      {0, 1, 0.1f}, {0, -1, 0.1f},
                          {1, 1, 0.2f}, {-1.02f, 0, 0.05f}, {0, 0, 1.5f}, {0, 0, 40.0f}};
    for (const Case& c : cases) {
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        const Surface before = l->ds.surface;
        drawCircle(l->ds, c.x, c.y, c.radius, 15);
        floodFill(l->ds, c.x, c.y, 15);
        int insideChanged = 0;
        for (int y = 0; y < surfaceHeight; ++y) {
            for (int x = 0; x < surfaceWidth; ++x) {
                const bool in = x >= 180 && x <= 595 && y >= 17 && y <= 330;
                const bool changed = l->pixel(x, y) != before[y * surfaceWidth + x];
                if (in)
                    insideChanged += changed;
                ASSERT_TRUE(in || !changed) << "(" << x << ", " << y << ") for circle at " << c.x
                                            << "," << c.y << " r " << c.radius;
            }
        }
        if (c.radius < 1.0f) {
            EXPECT_GT(insideChanged, 0) << c.x << "," << c.y;
        }
    }
}

TEST(DrawCircle, FarAwayAndUnusableCentresChangeNothing) {
    const float centres[][2] = {
        {10000, 0},      {0, -10000},   {3e38f, 3e38f},         {notANumber, 0},
        {0, notANumber}, {infinity, 0}, {-infinity, -infinity}, {1.2f, 0}};
    for (const auto& c : centres) {
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        const Surface before = l->ds.surface;
        const auto generation = l->ds.surfaceGeneration;
        drawCircle(l->ds, c[0], c[1], 0.012f, 12);
        floodFill(l->ds, c[0], c[1], 12);
        EXPECT_EQ(differingPixels(before, l->ds.surface), 0) << c[0] << "," << c[1];
        EXPECT_EQ(l->ds.surfaceGeneration, generation) << c[0] << "," << c[1];
    }
}

TEST(DrawCircle, AHugeRadiusAroundAFarCentreIsStillClipped) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    const Surface before = l->ds.surface;
    // Rx = 32767 pixels, centred far to the left: the arc crosses the viewport.
    drawCircle(l->ds, -1 - 32767.0f / 207.5f + 0.5f, 0, 32767.0f / 207.5f, 12);
    int changed = 0;
    for (int y = 0; y < surfaceHeight; ++y)
        for (int x = 0; x < surfaceWidth; ++x) {
            const bool in = x >= 180 && x <= 595 && y >= 17 && y <= 330;
            const bool differs = l->pixel(x, y) != before[y * surfaceWidth + x];
            ASSERT_TRUE(in || !differs) << x << "," << y;
            changed += differs;
        }
    EXPECT_GT(changed, 0);
}

TEST(FloodFill, ASeedOnItsBorderColourPaintsNothing) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    drawCircle(l->ds, 0, 0, 0.05f, 12);
    const Surface before = l->ds.surface;
    const auto generation = l->ds.surfaceGeneration;
    DevicePoint centre{};
    ASSERT_TRUE(mapToDevice(l->ds, 0, 0, centre));
    const int rx = 10;  // rne(0.05 * 207.5)
    ASSERT_EQ(l->pixel(static_cast<int>(centre.x) + rx, static_cast<int>(centre.y)), 12);
    floodFill(l->ds, 0.05f, 0, 12);
    EXPECT_EQ(differingPixels(before, l->ds.surface), 0);
    EXPECT_EQ(l->ds.surfaceGeneration, generation);
}

TEST(FloodFill, PaintUnlikeTheBorderFillsThroughPixelsAlreadyPainted) {
    auto l = std::make_unique<Layer>();
    enterGraphicsMode(l->ds);
    drawCircle(l->ds, 100, 100, 20, 12);
    // Specks of the paint colour inside the ring: the fill passes through them.
    for (int x = 90; x < 110; x += 3)
        l->ds.surface[100 * surfaceWidth + x] = 4;
    l->ds.surface[95 * surfaceWidth + 100] = 7;
    const Surface before = l->ds.surface;
    floodFill(l->ds, 100, 100, 4, 12);
    for (int y = 0; y < surfaceHeight; ++y) {
        // Each row inside the ring: ring pixels keep 12, everything between them is 4.
        int first = -1, last = -1;
        for (int x = 0; x < surfaceWidth; ++x) {
            const int p = l->pixel(x, y);
            ASSERT_LE(p, 15) << "a mark was left at " << x << "," << y;
            if (before[y * surfaceWidth + x] == 12) {
                EXPECT_EQ(p, 12);
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        for (int x = 0; x < surfaceWidth; ++x) {
            const bool between = first >= 0 && x > first && x < last;
            if (before[y * surfaceWidth + x] == 12)
                continue;
            ASSERT_EQ(l->pixel(x, y), between ? 4 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(l->pixel(100, 100), 4);
    EXPECT_EQ(l->pixel(100, 95), 4);
    EXPECT_EQ(l->pixel(81, 100), 4);
    EXPECT_EQ(l->pixel(119, 100), 4);
}

TEST(FloodFill, OnlyFourConnectedPixelsAreReached) {
    auto l = std::make_unique<Layer>();
    enterGraphicsMode(l->ds);
    // A diagonal staircase of border pixels from the top edge to the left edge: it touches
    // only at corners and still parts the corner region from the rest.
    for (int i = 0; i <= 20; ++i)
        l->ds.surface[(20 - i) * surfaceWidth + i] = 2;
    floodFill(l->ds, 300, 200, 5, 2);
    EXPECT_EQ(l->pixel(0, 0), 0);
    EXPECT_EQ(l->pixel(5, 5), 0);
    EXPECT_EQ(l->pixel(19, 0), 0);
    EXPECT_EQ(l->pixel(21, 0), 5);
    EXPECT_EQ(l->pixel(11, 11), 5);
    EXPECT_EQ(l->pixel(639, 349), 5);
}

TEST(ClearScreen, WithAViewportClearsExactlyTheViewport) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    setTextColour(l->ds, 7);
    setTextCursor(l->ds, 12, 2);
    printLine(l->ds, " Press C           ");
    setTextCursor(l->ds, 17, 30);
    printLine(l->ds, "A line of thirty-six characters here");
    drawCircle(l->ds, 0.5f, 0.5f, 0.2f, 15);
    floodFill(l->ds, 0.5f, 0.5f, 15);
    setTextCursor(l->ds, 5, 6);
    const Surface before = l->ds.surface;
    clearScreen(l->ds);
    int cleared = 0;
    for (int y = 0; y < surfaceHeight; ++y) {
        for (int x = 0; x < surfaceWidth; ++x) {
            const bool in = x >= 180 && x <= 595 && y >= 17 && y <= 330;
            if (in) {
                ASSERT_EQ(l->pixel(x, y), 0) << x << "," << y;
                ++cleared;
            } else {
                ASSERT_EQ(l->pixel(x, y), before[y * surfaceWidth + x]) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(cleared, 416 * 314);
    EXPECT_EQ(l->ds.cursorRow, 5);
    EXPECT_EQ(l->ds.cursorColumn, 6);
    EXPECT_EQ(l->ds.foregroundColour, 7);
    EXPECT_TRUE(l->ds.worldWindow.active);
    EXPECT_EQ(l->ds.worldWindow.horizontalScale, 207.5);
}

TEST(ClearScreen, WithoutAViewportClearsEverythingAndHomesTheCursor) {
    auto l = std::make_unique<Layer>();
    enterGraphicsMode(l->ds);
    floodFill(l->ds, 1, 1, 9);
    setTextCursor(l->ds, 10, 10);
    clearScreen(l->ds);
    for (std::uint8_t p : l->ds.surface)
        ASSERT_EQ(p, 0);
    EXPECT_EQ(l->ds.cursorRow, 1);
    EXPECT_EQ(l->ds.cursorColumn, 1);
}

TEST(ClearScreen, BeforeTheGraphicsModeClearsTheHostsTextScreen) {
    auto l = std::make_unique<Layer>();
    l->ds.surface.fill(3);
    clearScreen(l->ds);
    EXPECT_TRUE(l->host.textScreenCleared);
    EXPECT_EQ(l->ds.surface[0], 3);
    EXPECT_EQ(l->ds.cursorRow, 1);
    EXPECT_EQ(l->ds.cursorColumn, 1);
}

TEST(SurfaceGeneration, MovesExactlyWhenPixelsAreWritten) {
    struct Case {
        const char* what;
        std::function<void(DisplayServices&)> op;
        bool changes;
    };
    const Case cases[] = {
        {"clear", [](DisplayServices& ds) { clearScreen(ds); }, true},
        {"circle", [](DisplayServices& ds) { drawCircle(ds, 0, 0, 0.1f, 12); }, true},
        {"fill", [](DisplayServices& ds) { floodFill(ds, 0, 0, 3); }, true},
        {"text", [](DisplayServices& ds) { printLine(ds, "x"); }, true},
        {"viewport", [](DisplayServices& ds) { setViewport(ds, 10, 10, 20, 20, 0, -1); }, true},
        {"empty line", [](DisplayServices& ds) { printLine(ds, ""); }, false},
        {"window", [](DisplayServices& ds) { setWorldWindow(ds, -2, -2, 2, 2); }, false},
        {"text colour", [](DisplayServices& ds) { setTextColour(ds, 3); }, false},
        {"cursor", [](DisplayServices& ds) { setTextCursor(ds, 3, 3); }, false},
        {"poll", [](DisplayServices& ds) { pollKey(ds); }, false},
        {"off-screen circle", [](DisplayServices& ds) { drawCircle(ds, 9, 9, 0.1f, 12); }, false},
    };
    for (const Case& c : cases) {
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        const auto before = l->ds.surfaceGeneration;
        c.op(l->ds);
        EXPECT_EQ(l->ds.surfaceGeneration != before, c.changes) << c.what;
    }
}
