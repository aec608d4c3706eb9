// The layer against the model of the display drawn from its description (support/display_model.h),
// and the model's circles against outlines worked out by hand from the midpoint steps.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support.h"
#include "support/display_model.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

// An outline as rows of '#' and '.', centred on the picture's middle pixel.
using Outline = std::vector<std::string>;

// Cuts out the block of 2 * rx + 1 by 2 * ry + 1 pixels around the centre as text, so that a
// failed comparison prints a readable picture. There is no bounds check: the block must lie wholly
// on the surface, as radius 30 at (320, 175) does.
Outline outlineOf(const Surface& s, int cx, int cy, int rx, int ry, int colour) {
    Outline rows;
    for (int y = cy - ry; y <= cy + ry; ++y) {
        std::string row;
        for (int x = cx - rx; x <= cx + rx; ++x)
            row += s[static_cast<std::size_t>(y) * surfaceWidth + x] == colour ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

int count(const Surface& s, int colour) {
    int n = 0;
    for (const std::uint8_t p : s)
        n += p == colour;
    return n;
}

// The outline must have 2 * s(radius) + 1 rows, since the tests take half its row count, rounded
// down, as the vertical radius. Radius 2 traced: u = 0, w = 2, d = -1 plots (+-2, 0) and (0, +-1);
// d becomes 2 and u 1, which plots (+-2, +-1) and (+-1, +-1); the last step, with u = 2 and w = 1,
// repeats those points. There are three rows because s(2) = 502 / 256 = 1.
struct WorkedCircle {
    int radius;  // in pixels: no window is set
    Outline outline;
};

// Worked from the steps: u from 0, w from Rx, d = 1 - Rx; eight points a step at offsets
// (+-w, +-s(u)) and (+-u, +-s(w)) with s(v) = floor((187v + 128) / 256); then d < 0 gives
// d += 2u + 3, else d += 2(u - w) + 5 and w -= 1; u += 1; stop once u >= w has been plotted.
// Radius 2 is the program's disc, the ring of the 5 x 3 block.
const WorkedCircle workedCircles[] = {
    {0, {"#"}},
    {1, {".#.", "#.#", ".#."}},
    {2, {"#####", "#...#", "#####"}},
    {5,
     {"...#####...", "..#.....#..", ".#.......#.", "#.........#", "#.........#", "#.........#",
      ".#.......#.", "..#.....#..", "...#####..."}},
    {30,
     {
         ".........................###########.........................",
         ".....................####...........####.....................",
         "................#####...................#####................",
         "...............#.............................#...............",
         "............###...............................###............",
         "...........#.....................................#...........",
         "..........#.......................................#..........",
         "........##.........................................##........",
         ".......#.............................................#.......",
         "......#...............................................#......",
         ".....#.................................................#.....",
         "....#...................................................#....",
         "...#.....................................................#...",
         "...#.....................................................#...",
         "..#.......................................................#..",
         ".##.......................................................##.",
         ".#.........................................................#.",
         ".#.........................................................#.",
         "##.........................................................##",
         "#...........................................................#",
         "#...........................................................#",
         "#...........................................................#",
         "#...........................................................#",
         "#...........................................................#",
         "#...........................................................#",
         "#...........................................................#",
         "##.........................................................##",
         ".#.........................................................#.",
         ".#.........................................................#.",
         ".##.......................................................##.",
         "..#.......................................................#..",
         "...#.....................................................#...",
         "...#.....................................................#...",
         "....#...................................................#....",
         ".....#.................................................#.....",
         "......#...............................................#......",
         ".......#.............................................#.......",
         "........##.........................................##........",
         "..........#.......................................#..........",
         "...........#.....................................#...........",
         "............###...............................###............",
         "...............#.............................#...............",
         "................#####...................#####................",
         ".....................####...........####.....................",
         ".........................###########.........................",
     }},
};

// Whole surfaces and the state that can be seen: what the layer did is what the model says.
::testing::AssertionResult agrees(const DisplayServices& ds, const DisplayModel& m) {
    // The pictures are compared first, so a message about the cursor or colour means that the
    // surfaces already match. The window's scales are not part of this check; the viewport test
    // compares them itself.
    if (const std::string d = differences(ds.surface, m.surface); !d.empty())
        return ::testing::AssertionFailure() << d;
    if (ds.cursorRow != m.cursorRow || ds.cursorColumn != m.cursorColumn)
        return ::testing::AssertionFailure()
               << "cursor at " << ds.cursorRow << "," << ds.cursorColumn << ", model "
               << m.cursorRow << "," << m.cursorColumn;
    if (ds.foregroundColour != m.foregroundColour)
        return ::testing::AssertionFailure() << "text colour " << ds.foregroundColour;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(DisplayModel, TracesTheCirclesWorkedByHand) {
    for (const WorkedCircle& c : workedCircles) {
        SCOPED_TRACE("radius " + std::to_string(c.radius));
        const int ry = static_cast<int>(c.outline.size()) / 2;
        DisplayModel m;
        m.enterGraphicsMode();
        // Without a window the radius goes in as pixels. any() is true when the model refuses a
        // call, so a refusal stops the test before an empty picture is compared.
        ASSERT_FALSE(m.drawCircle(320, 175, static_cast<float>(c.radius), 4).any());
        EXPECT_EQ(outlineOf(m.surface, 320, 175, c.radius, ry, 4), c.outline);
        // outlineOf sees only its own block. Checking the number of marks against the whole
        // surface also rules out pixels plotted beyond it.
        int marked = 0;
        for (const std::string& row : c.outline)
            marked += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        EXPECT_EQ(count(m.surface, 4), marked) << "nothing beyond the worked outline";
    }
}

// The same outlines are put to the layer directly, without the model in between. An error common
// to both would pass the model comparisons and still fail here.
TEST(DrawCircle, TracesTheCirclesWorkedByHand) {
    for (const WorkedCircle& c : workedCircles) {
        SCOPED_TRACE("radius " + std::to_string(c.radius));
        const int ry = static_cast<int>(c.outline.size()) / 2;
        auto l = std::make_unique<Layer>();
        enterGraphicsMode(l->ds);
        drawCircle(l->ds, 320, 175, static_cast<float>(c.radius), 4);
        EXPECT_EQ(outlineOf(l->ds.surface, 320, 175, c.radius, ry, 4), c.outline);
        int marked = 0;
        for (const std::string& row : c.outline)
            marked += static_cast<int>(std::count(row.begin(), row.end(), '#'));
        EXPECT_EQ(count(l->ds.surface, 4), marked) << "nothing beyond the worked outline";
    }
}

TEST(DisplayModel, KnowsTheProgramsPixels) {
    // Both half-widths must give the same pixels: a radius of 0.012 is 2.49 pixels at 207.5 pixels
    // a unit and 1.66 at 138.33, and either rounds to 2.
    for (const float half : {1.0f, 1.5f}) {
        SCOPED_TRACE(half);
        DisplayModel m;
        m.enterGraphicsMode();
        m.floodFill(1, 1, 9);
        // The whole 640 by 350 surface: nothing stops a fill on an empty screen.
        EXPECT_EQ(count(m.surface, 9), 224000);
        ASSERT_FALSE(m.setViewport(180, 17, 595, 330, 0, 14).any());
        EXPECT_EQ(m.surface, layoutSurface());
        ASSERT_FALSE(m.setWorldWindow(-half, -half, half, half).any());
        ModelPixel p;
        // From 180 to 595 is 415 and from 17 to 330 is 313, so the origin lies 207.5 and 156.5
        // pixels from the top left corner. The expected 388 and 173 are offsets of 208 and 156, as
        // rounding a half to the even neighbour gives.
        ASSERT_TRUE(m.map(0, 0, p));
        EXPECT_EQ(p, (ModelPixel{388, 173}));
        // World y grows upwards while surface rows grow downwards, so the corner (-half, half) is
        // the top left one.
        ASSERT_TRUE(m.map(-half, half, p));
        EXPECT_EQ(p, (ModelPixel{180, 17}));
        ASSERT_TRUE(m.map(half, -half, p));
        EXPECT_EQ(p, (ModelPixel{595, 330}));
        m.drawCircle(0, 0, 0.012f, 12);
        EXPECT_EQ(outlineOf(m.surface, 388, 173, 2, 1, 12), (Outline{"#####", "#...#", "#####"}));
        m.floodFill(0, 0, 12);
        // Twelve pixels of ring and the three enclosed by it.
        EXPECT_EQ(count(m.surface, 12), 15);
        const Surface before = m.surface;
        m.drawCircle(10000, 0, 0.012f, 12);
        m.floodFill(10000, 0, 12);
        EXPECT_EQ(m.surface, before);
        m.setTextColour(7);
        m.setTextCursor(12, 2);
        m.printLine(" Press N for next  ");
        EXPECT_TRUE(textShown(m.surface, 12, 2, " Press N for next  ", 7));
        EXPECT_EQ(m.cursorRow, 13);
        EXPECT_EQ(m.cursorColumn, 1);
    }
}

// Circles of every size the program and its neighbours can give, inside the viewport, across
// each edge and corner, and far off; each filled from its centre, the fill running out over
// the viewport where the outline is cut.
TEST(Drawing, CirclesAndFillsAreThoseOfTheModel) {
    struct Case {
        float x, y, radius;
    };
    // Radii 0.0024 and 0.0025 lie on either side of half a pixel at half-width 1: 0.498 rounds to
    // 0 and 0.519 to 1. Radius 40 is 8300 pixels there, so the outline misses the viewport
    // altogether and the fill meets no border inside it.
    const Case cases[] = {
        {0, 0, 0.012f},
        {0.3f, -0.2f, 0.05f},
        {-0.7f, 0.4f, 0.1f},
        {0, 0, 0.5f},
        {1, 0, 0.1f},
        {-1, 0, 0.1f},
        {0, 1, 0.1f},
        {0, -1, 0.1f},
        {1, 1, 0.2f},
        {-1, -1, 0.2f},
        {-1.02f, 0, 0.05f},
        {0, 0, 1.5f},
        {0, 0, 40.0f},
        {0.011f, 0.013f, 0},
        {0.5f, 0.5f, 0.0024f},
        {-0.5f, 0.25f, 0.0025f},
        {10000, 0, 0.012f},
        {1.2f, 0, 0.012f},
        {0.9999f, -0.9999f, 3.0f},
    };
    for (const float half : {1.0f, 1.5f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("half-width " + std::to_string(half) + ", circle at " +
                         std::to_string(c.x) + "," + std::to_string(c.y) + " r " +
                         std::to_string(c.radius));
            auto l = std::make_unique<Layer>();
            startUp(l->ds);
            setWorldWindow(l->ds, -half, -half, half, half);
            // startUp has already drawn the layout on the layer's side, so the model has to repeat
            // it call by call: the background in 9, then the framed viewport.
            DisplayModel m;
            m.enterGraphicsMode();
            m.floodFill(1, 1, 9);
            m.setViewport(180, 17, 595, 330, 0, 14);
            m.setWorldWindow(-half, -half, half, half);
            drawCircle(l->ds, c.x, c.y, c.radius, 12);
            m.drawCircle(c.x, c.y, c.radius, 12);
            // Comparing after each drawing step names the step that failed, and stopping here
            // keeps a wrong outline from turning into a misleading report about the fill.
            ASSERT_TRUE(agrees(l->ds, m)) << "the outline";
            floodFill(l->ds, c.x, c.y, 12);
            m.floodFill(c.x, c.y, 12);
            ASSERT_TRUE(agrees(l->ds, m)) << "the fill";
            // A second colour over the first: the fill stops at its own border only.
            drawCircle(l->ds, c.x, c.y, c.radius * 0.5f, 15);
            m.drawCircle(c.x, c.y, c.radius * 0.5f, 15);
            // Border 15 is given explicitly, so colour 12 does not stop this fill. The start is
            // moved 0.001 to the right, about a fifth of a pixel at half-width 1.
            floodFill(l->ds, c.x + 0.001f, c.y, 4, 15);
            m.floodFill(c.x + 0.001f, c.y, 4, 15);
            ASSERT_TRUE(agrees(l->ds, m)) << "a fill up to another colour";
        }
    }
}

// Text at every edge of the grid, the wrap past column 80 and the scroll below row 25, over
// a picture with something in every text row.
TEST(Drawing, TextIsThatOfTheModel) {
    struct Case {
        int row, column, colour;
        std::string text;
    };
    // Eight letters from column 73 end exactly in column 80 of the last row. From column 75, six
    // characters fit and thirteen go on to the next row. The 200 x's put 11 on row 24 and need
    // three more rows, so the scroll happens within one string. The empty string tests the line
    // end alone. Where char is signed, 0x80 and 0xff are negative, which a glyph lookup has to
    // allow for.
    const Case cases[] = {
        {12, 2, 7, " Press N for next  "},
        {1, 1, 15, "top left"},
        {25, 73, 14, "bottom r"},
        {3, 75, 10, "wraps past the edge"},
        {25, 1, 12, "scrolls"},
        {24, 70, 11, std::string(200, 'x')},
        {5, 5, 3, ""},
        {20, 1, 9, std::string("\x01\x7f\x80\xff", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column));
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        DisplayModel m;
        m.enterGraphicsMode();
        m.floodFill(1, 1, 9);
        m.setViewport(180, 17, 595, 330, 0, 14);
        m.setWorldWindow(-1, -1, 1, 1);
        // A stripe down the left: each text row distinct, so a scroll by the wrong amount shows.
        for (int row = 1; row <= textRows; ++row) {
            setTextCursor(l->ds, row, 40);
            m.setTextCursor(row, 40);
            // The remainder keeps the colour within the accepted 0 to 15: row 16 is written in 0
            // and row 17 in 1.
            setTextColour(l->ds, row % 16);
            m.setTextColour(row % 16);
            printLine(l->ds, std::to_string(row));
            m.printLine(std::to_string(row));
        }
        setTextCursor(l->ds, c.row, c.column);
        m.setTextCursor(c.row, c.column);
        setTextColour(l->ds, c.colour);
        m.setTextColour(c.colour);
        printLine(l->ds, c.text);
        m.printLine(c.text);
        ASSERT_TRUE(agrees(l->ds, m));
        clearScreen(l->ds);
        m.clearScreen();
        ASSERT_TRUE(agrees(l->ds, m)) << "after the clear";
    }
}

// Viewports anywhere, with and without fill and frame, then a window spread over them and a
// disc drawn in each corner.
TEST(Drawing, ViewportsAndWindowsAreThoseOfTheModel) {
    // A fill or border of -1 leaves that part out. The corners of the viewport and of the window
    // may be given in either order.
    struct Case {
        std::int16_t x1, y1, x2, y2, fill, border;
        float wx1, wy1, wx2, wy2;
    };
    // The second row reverses the corners of both the viewport and the window. Others reach the
    // edges of the surface, and the last is the smallest viewport allowed, two pixels by two,
    // since equal coordinates are refused.
    const Case cases[] = {
        {180, 17, 595, 330, 0, 14, -1, -1, 1, 1},
        {595, 330, 180, 17, 0, 14, 1.5f, 1.5f, -1.5f, -1.5f},
        {0, 0, 639, 349, 2, 5, 0, 0, 10, 5},
        {0, 0, 639, 10, -1, 14, -3, -3, 3, 3},
        {10, 20, 30, 40, 6, -1, -0.25f, 2, 0.25f, 4},
        {600, 300, 639, 349, -1, 13, 100, 100, 101, 102},
        {1, 1, 2, 2, 3, 4, -1, -1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("viewport " + std::to_string(c.x1) + "," + std::to_string(c.y1) + " " +
                     std::to_string(c.x2) + "," + std::to_string(c.y2));
        auto l = std::make_unique<Layer>();
        enterGraphicsMode(l->ds);
        // This replaces startUp, which would already have set a viewport of its own. The solid 9
        // makes visible what the viewport's fill and frame change.
        floodFill(l->ds, 1, 1, 9);
        DisplayModel m;
        m.enterGraphicsMode();
        m.floodFill(1, 1, 9);
        setViewport(l->ds, c.x1, c.y1, c.x2, c.y2, c.fill, c.border);
        ASSERT_FALSE(m.setViewport(c.x1, c.y1, c.x2, c.y2, c.fill, c.border).any());
        ASSERT_TRUE(agrees(l->ds, m)) << "the viewport";
        setWorldWindow(l->ds, c.wx1, c.wy1, c.wx2, c.wy2);
        ASSERT_FALSE(m.setWorldWindow(c.wx1, c.wy1, c.wx2, c.wy2).any());
        // Exact equality is meant: a small difference in scale can move a point that falls near
        // half a pixel.
        EXPECT_EQ(l->ds.worldWindow.horizontalScale, m.horizontalScale);
        EXPECT_EQ(l->ds.worldWindow.verticalScale, m.verticalScale);
        for (const float x : {c.wx1, c.wx2, (c.wx1 + c.wx2) / 2}) {
            for (const float y : {c.wy1, c.wy2, (c.wy1 + c.wy2) / 2}) {
                DevicePoint d{};
                ModelPixel p;
                ASSERT_TRUE(mapToDevice(l->ds, x, y, d));
                ASSERT_TRUE(m.map(x, y, p));
                EXPECT_EQ(d.x, p.x) << x << "," << y;
                EXPECT_EQ(d.y, p.y) << x << "," << y;
                // A fiftieth of the window's width, taken positive because the corners may be
                // reversed and a negative radius is refused. For -1 to 1 that is 0.04, or 8.3
                // pixels in the first viewport.
                const float r = (c.wx2 > c.wx1 ? c.wx2 - c.wx1 : c.wx1 - c.wx2) / 50;
                drawCircle(l->ds, x, y, r, 12);
                m.drawCircle(x, y, r, 12);
                floodFill(l->ds, x, y, 12);
                m.floodFill(x, y, 12);
            }
        }
        ASSERT_TRUE(agrees(l->ds, m)) << "the discs";
        // A second viewport keeps the window's corners and spreads them over itself.
        setViewport(l->ds, 100, 100, 300, 200, -1, -1);
        m.setViewport(100, 100, 300, 200, -1, -1);
        // The corners are kept and the scale is worked out again: for the first row, 415 / 2 =
        // 207.5 becomes 200 / 2 = 100.
        EXPECT_EQ(l->ds.worldWindow.horizontalScale, m.horizontalScale);
        drawCircle(l->ds, c.wx1, c.wy2, 0, 1);
        m.drawCircle(c.wx1, c.wy2, 0, 1);
        clearScreen(l->ds);
        m.clearScreen();
        ASSERT_TRUE(agrees(l->ds, m)) << "the second viewport";
    }
}
