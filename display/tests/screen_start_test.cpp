// The whole screen start-up drawn through the layer, held against the layout's sample pixels
// and its sketch of the 80 x 25 cells.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

// One character per text cell: '.' background (9), ' ' viewport (0), '-' '|' '+' the cells the
// frame (14) crosses, letters the key-help panel. The message area is not printed here.
const char* const sketch[textRows] = {
    "................................................................................",
    "......................+---------------------------------------------------+.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    ". Press C           ..|                                                   |.....",
    ".  to clear screen  ..|                                                   |.....",
    ". Press and         ..|                                                   |.....",
    ".  hold down C      ..|                                                   |.....",
    ".  for animation    ..|                                                   |.....",
    ". Press N for next  ..|                                                   |.....",
    ".  sequence         ..|                                                   |.....",
    ". Press Ctrl-Break  ..|                                                   |.....",
    ".  to Exit          ..|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................|                                                   |.....",
    "......................+---------------------------------------------------+.....",
    "................................................................................",
};

struct Cell {
    int count[colourCount] = {};
    bool fullRowOf14 = false, fullColumnOf14 = false;
};

Cell cellAt(const Surface& s, int row, int column) {
    Cell c;
    for (int r = 0; r < cellHeight; ++r) {
        bool all = true;
        for (int b = 0; b < cellWidth; ++b) {
            const int p =
                s[((row - 1) * cellHeight + r) * surfaceWidth + (column - 1) * cellWidth + b];
            ++c.count[p];
            all = all && p == 14;
        }
        c.fullRowOf14 = c.fullRowOf14 || all;
    }
    for (int b = 0; b < cellWidth; ++b) {
        bool all = true;
        for (int r = 0; r < cellHeight; ++r)
            all =
                all &&
                s[((row - 1) * cellHeight + r) * surfaceWidth + (column - 1) * cellWidth + b] == 14;
        c.fullColumnOf14 = c.fullColumnOf14 || all;
    }
    return c;
}

void printPanel(DisplayServices& ds) {
    setTextColour(ds, 7);
    for (int row = 12; row <= 20; ++row) {
        setTextCursor(ds, row, 2);
        printLine(ds, std::string(sketch[row - 1] + 1, 19));
    }
}

}  // namespace

TEST(ScreenStart, TheSamplePixelsOfTheLayout) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    EXPECT_TRUE(l->host.textScreenCleared);
    struct Sample {
        int x, y, colour;
    };
    const Sample samples[] = {{0, 0, 9},      {639, 349, 9},  {178, 100, 9}, {597, 100, 9},
                              {180, 17, 0},   {595, 330, 0},  {387, 173, 0}, {179, 16, 14},
                              {596, 331, 14}, {179, 200, 14}, {400, 16, 14}};
    for (const Sample& s : samples)
        EXPECT_EQ(l->pixel(s.x, s.y), s.colour) << "(" << s.x << ", " << s.y << ")";
    EXPECT_EQ(l->ds.worldWindow.horizontalScale, 207.5);
    EXPECT_EQ(l->ds.worldWindow.verticalScale, 156.5);
}

TEST(ScreenStart, EveryCellMatchesTheSketch) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    printPanel(l->ds);
    for (int row = 1; row <= textRows; ++row) {
        for (int column = 1; column <= textColumns; ++column) {
            const char want = sketch[row - 1][column - 1];
            const Cell c = cellAt(l->ds.surface, row, column);
            const int pixels = cellWidth * cellHeight;
            const bool inPanel = row >= 12 && row <= 20 && column >= 2 && column <= 20;
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            if (inPanel) {
                EXPECT_TRUE(cellShows(l->ds.surface, row, column, want, 7));
            } else if (want == '.') {
                EXPECT_EQ(c.count[9], pixels);
            } else if (want == ' ') {
                EXPECT_EQ(c.count[0], pixels);
            } else {
                ASSERT_TRUE(want == '-' || want == '|' || want == '+');
                EXPECT_GT(c.count[14], 0);
                EXPECT_EQ(c.count[0] + c.count[9] + c.count[14], pixels);
                EXPECT_EQ(c.fullRowOf14, want == '-');
                EXPECT_EQ(c.fullColumnOf14, want == '|');
            }
        }
    }
}

TEST(ScreenStart, AClearAfterThePanelTouchesTheViewportAlone) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    printPanel(l->ds);
    setTextColour(l->ds, 7);
    setTextCursor(l->ds, 17, 30);
    const std::string line(36, 'M');
    printLine(l->ds, line);
    // The line's last cell ends at x 519, y 237, inside the viewport.
    EXPECT_TRUE(cellShows(l->ds.surface, 17, 65, 'M', 7));
    EXPECT_EQ(l->pixel(520, 237), 0);
    EXPECT_EQ(l->pixel(519, 238), 0);
    drawCircle(l->ds, 0.3f, -0.2f, 0.012f, 15);
    floodFill(l->ds, 0.3f, -0.2f, 15);
    const Surface before = l->ds.surface;
    clearScreen(l->ds);
    for (int y = 0; y < surfaceHeight; ++y) {
        for (int x = 0; x < surfaceWidth; ++x) {
            const bool in = x >= 180 && x <= 595 && y >= 17 && y <= 330;
            ASSERT_EQ(l->pixel(x, y), in ? 0 : before[y * surfaceWidth + x]) << x << "," << y;
        }
    }
}

TEST(ScreenStart, NothingDrawnThroughEitherWindowLeavesTheViewport) {
    for (const float half : {1.0f, 1.5f}) {
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        printPanel(l->ds);
        setWorldWindow(l->ds, -half, -half, half, half);
        const Surface before = l->ds.surface;
        // Discs on a grid that runs well past the window on every side.
        for (int i = -40; i <= 40; ++i) {
            for (int j = -40; j <= 40; ++j) {
                const float x = half * i / 30.0f, y = half * j / 30.0f;
                drawCircle(l->ds, x, y, 0.012f, 12);
                floodFill(l->ds, x, y, 12);
            }
        }
        int inside = 0;
        for (int y = 0; y < surfaceHeight; ++y) {
            for (int x = 0; x < surfaceWidth; ++x) {
                const bool in = x >= 180 && x <= 595 && y >= 17 && y <= 330;
                if (in) {
                    inside += l->pixel(x, y) == 12;
                } else {
                    ASSERT_EQ(l->pixel(x, y), before[y * surfaceWidth + x]) << x << "," << y;
                }
            }
        }
        EXPECT_GT(inside, 0);
    }
}
