#include "display/display.h"

#include <algorithm>
#include <cstring>

#include "display/font.h"
#include "layer_parts.h"

// Text on the grid: opaque cells from the cursor on, wrapping and scrolling.

namespace threebody {

namespace layer {

namespace {

void drawGlyph(DisplayServices& ds, int row, int column, std::uint8_t code, int colour) {
    const Glyph& glyph = fontGlyphs[code];
    const int x0 = (column - 1) * cellWidth;
    const int y0 = (row - 1) * cellHeight;
    const auto ink = static_cast<std::uint8_t>(colour & 0x0F);
    for (int r = 0; r < cellHeight; ++r) {
        std::uint8_t* out = pixelRow(ds, y0 + r) + x0;
        for (int b = 0; b < cellWidth; ++b)
            out[b] = (glyph[r] & (0x80 >> b)) ? ink : 0;
    }
}

// Past row 25 the text rows move up one row and the bottom row starts blank.
void scrollTextRows(DisplayServices& ds) {
    const std::size_t rowBytes = std::size_t{surfaceWidth} * cellHeight;
    std::memmove(ds.surface.data(), ds.surface.data() + rowBytes, ds.surface.size() - rowBytes);
    std::fill(ds.surface.end() - static_cast<std::ptrdiff_t>(rowBytes), ds.surface.end(), 0);
    noteSurfaceChanged(ds);
}

}  // namespace

void newLine(DisplayServices& ds) {
    ds.cursorColumn = 1;
    if (ds.cursorRow < textRows) {
        ++ds.cursorRow;
    } else {
        ds.cursorRow = textRows;
        scrollTextRows(ds);
    }
}

// Writes the bytes from the cursor on, wrapping past column 80 to the next row.
void printText(DisplayServices& ds, std::string_view text, int colour) {
    for (const char c : text) {
        ds.cursorRow = std::clamp(ds.cursorRow, 1, textRows);
        ds.cursorColumn = std::max(ds.cursorColumn, 1);
        if (ds.cursorColumn > textColumns)
            newLine(ds);
        drawGlyph(ds, ds.cursorRow, ds.cursorColumn, static_cast<std::uint8_t>(c), colour);
        ++ds.cursorColumn;
    }
    if (!text.empty())
        noteSurfaceChanged(ds);
}

}  // namespace layer

using namespace layer;

void setTextColour(DisplayServices& ds, int colour) {
    if (colour < 0 || colour >= colourCount)
        illegalCall(ds, "setTextColour");
    ds.foregroundColour = colour;
}

void setTextCursor(DisplayServices& ds, int row, int column) {
    if (row < 1 || row > textRows || column < 1 || column > textColumns)
        illegalCall(ds, "setTextCursor");
    ds.cursorRow = row;
    ds.cursorColumn = column;
}

void printLine(DisplayServices& ds, std::string_view text) {
    printText(ds, text, ds.foregroundColour);
    newLine(ds);
}

}  // namespace threebody
