#pragma once

// The display and keyboard layer: a 640 x 350 surface of colour numbers with an 80 x 25 text
// grid, a clipping viewport with a world window, circle outline and flood fill, text, the key
// poll and its two waits, and the two ways the program exits. Everything here works on memory;
// the machine is reached only through the Host seam (display/host.h).

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "display/host.h"
#include "display/key_queue.h"

namespace threebody {

inline constexpr int surfaceWidth = 640;
inline constexpr int surfaceHeight = 350;
inline constexpr int textColumns = 80;
inline constexpr int textRows = 25;
inline constexpr int cellWidth = 8;
inline constexpr int cellHeight = 14;
inline constexpr int colourCount = 16;

// Colour numbers 0-15, row-major, (0, 0) top left.
using Surface = std::array<std::uint8_t, surfaceWidth * surfaceHeight>;

struct Rgb {
    std::uint8_t r, g, b;
};
// The standard 16-colour palette, shared by every host and every picture.
extern const std::array<Rgb, colourCount> palette;

// The palette's colour numbers by name.
namespace colour {
inline constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6,
                     lightGrey = 7, darkGrey = 8, lightBlue = 9, lightGreen = 10, lightCyan = 11,
                     lightRed = 12, lightMagenta = 13, yellow = 14, white = 15;
}  // namespace colour

// Circles are squashed vertically by this factor, so that on a 4:3 display, whose pixels are
// 48/35 times as tall as wide, they look round.
inline constexpr std::int64_t circleAspectNumerator = 187;
inline constexpr std::int64_t circleAspectDenominator = 256;
inline constexpr double circleAspect =
    static_cast<double>(circleAspectNumerator) / circleAspectDenominator;

// A vertical circle offset of v pixels after the squash, rounded to the nearest pixel.
constexpr std::int64_t squashedOffset(std::int64_t v) {
    return (circleAspectNumerator * v + circleAspectDenominator / 2) / circleAspectDenominator;
}

// How the program ended: normally, by the break chord, or by an error stop. The operations
// that do not return throw this; the program's entry point catches it and exits with status.
struct ProgramEnd {
    int status = 0;
};

enum class DisplayMode { hostText, graphics, ended };

struct Viewport {
    bool active = false;
    int x1 = 0, y1 = 0, x2 = surfaceWidth - 1, y2 = surfaceHeight - 1;
};

struct WorldWindow {
    bool active = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double horizontalScale = 0;
    double verticalScale = 0;
};

// A pending run of pixels for the flood fill.
struct FillSpan {
    std::int32_t x1, x2, y, dy;
};

struct DisplayServices {
    // A fresh layer on host, its working memory reserved. The host must outlive the layer.
    explicit DisplayServices(Host& host);
    DisplayServices(const DisplayServices&) = delete;
    DisplayServices& operator=(const DisplayServices&) = delete;

    Host& host;

    Surface surface{};
    // Bumped by every operation that changes a pixel, so a host uploads only on change.
    std::uint64_t surfaceGeneration = 0;

    DisplayMode mode = DisplayMode::hostText;
    int foregroundColour = 15;
    int cursorRow = 1;
    int cursorColumn = 1;
    Viewport viewport{};
    WorldWindow worldWindow{};

    // The flood fill's pending spans, reserved once so that a fill allocates nothing.
    std::vector<FillSpan> fillSpans;

    // Filled by the host (deliverKey, requestBreak), emptied by the program.
    KeyQueue keys;
    std::atomic<bool> breakRequested{false};
};

// Back to the state of a fresh layer on the same host, keeping the reserved memory. Not one
// of the program's operations: for a harness that runs many programs on one layer.
void resetDisplay(DisplayServices& ds);

// From the host: a keystroke into the queue (false when the queue was full and it was lost, as
// on a real keyboard), and the break chord. Either may come from another thread.
bool deliverKey(DisplayServices& ds, Keystroke key);
void requestBreak(DisplayServices& ds);

// A key as the program reads it: empty, one character, or 0 followed by a key code.
struct KeyText {
    char bytes[2] = {0, 0};
    std::uint8_t length = 0;
    std::string_view view() const { return {bytes, length}; }
    bool empty() const { return length == 0; }
    friend bool operator==(const KeyText& k, std::string_view s) { return k.view() == s; }
};

// An argument an operation cannot honour ends the program through errorStop: "Illegal
// function call" for a refused graphics mode, a viewport with equal or off-surface corners, a
// window with equal or non-finite corners, a colour outside -1 to 15 (0 to 15 for text), a
// cursor off the grid, a negative or NaN radius; "Overflow" for a radius of more than 32767
// pixels (an infinite one too); "Out of memory" when a fill's pending spans cannot grow.

void enterGraphicsMode(DisplayServices& ds);
// Before the graphics mode: the host's text screen. With a viewport: the viewport alone.
// Without: the whole surface, and the cursor goes home.
void clearScreen(DisplayServices& ds);
// Fill and border -1 draw nothing. A window already set is spread over the new viewport.
void setViewport(DisplayServices& ds, std::int16_t x1, std::int16_t y1, std::int16_t x2,
                 std::int16_t y2, std::int16_t fill, std::int16_t border);
void setWorldWindow(DisplayServices& ds, float x1, float y1, float x2, float y2);
void setTextColour(DisplayServices& ds, int colour);
void setTextCursor(DisplayServices& ds, int row, int column);
// Opaque 8 x 14 cells from the cursor on, then column 1 of the next row. Text that runs past
// column 80 goes on at column 1 of the next row; going below row 25 moves the whole surface
// up one text row (14 pixel rows) and leaves the bottom row blank. Any byte prints: those
// without a glyph show as a box.
void printLine(DisplayServices& ds, std::string_view text);

// A point is read in the coordinates in force: world units once a window is set, otherwise
// device pixels relative to the viewport's origin (rounded half to even). Colour -1 means
// foregroundColour. A centre or seed that is no pixel at all (see mapToDevice) draws nothing.
void drawCircle(DisplayServices& ds, float x, float y, float radius, int colour);
void floodFill(DisplayServices& ds, float x, float y, int paint, int border);
void floodFill(DisplayServices& ds, float x, float y, int paint);

// Lets the host deliver keys and show the surface, then takes at most one keystroke.
KeyText pollKey(DisplayServices& ds);
// Both waits check for the break on every poll and block on the host while the queue is
// empty. After the program has ended they return at once.
void waitForAnyKey(DisplayServices& ds);
// Any key but lowercase "c".
void waitForPageKey(DisplayServices& ds);

// Runs the break exit when the chord has been pressed: the queue emptied, "*Break*" at the
// cursor in light grey, on an interactive console "Hit any key to return to system" and one
// key (or the chord) after a short pause, the display given back, ProgramEnd{0}.
void checkBreak(DisplayServices& ds);
// No message, no wait: the display given back, ProgramEnd{0}.
[[noreturn]] void endProgram(DisplayServices& ds);

// The error stop: a new line, "<message> in <location>" in light grey (also to the host's
// reportError), a new line, the closing prompt as for the break, the display given back,
// and ProgramEnd{1}: a failure never ends with the status of success.
[[noreturn]] void errorStop(DisplayServices& ds, std::string_view message,
                            std::string_view location);

// World point to device pixel under the current window; false when the point cannot be a
// pixel at all (not finite, or beyond the range of a 32-bit coordinate).
struct DevicePoint {
    std::int64_t x, y;
};
bool mapToDevice(const DisplayServices& ds, float x, float y, DevicePoint& out);

}  // namespace threebody
