/*
 * Paints the key panel straight into the surface it is given, overwriting the pixels there, so the
 * caller passes a copy. The box is filled first and the text drawn over it, since putText sets
 * only the glyphs' own pixels.
 */
#include "interactive/key_panel.h"

#include "display/font.h"

namespace threebody {

namespace {

constexpr int panelFill = colour::black;
constexpr int panelBorder = colour::yellow;
constexpr int headingColour = colour::yellow;
constexpr int keysColour = colour::white;
constexpr int actionColour = colour::lightGrey;

// Rows and columns count from 1. Text running past the last column is cut off, but the row is not
// checked, so callers must keep it on the surface.
void putText(Surface& s, int row, int column, std::string_view text, int colour) {
    for (const char c : text) {
        if (column > textColumns)
            return;
        const Glyph& g = fontGlyphs[static_cast<unsigned char>(c)];
        const int x0 = (column - 1) * cellWidth;
        const int y0 = (row - 1) * cellHeight;
        for (int y = 0; y < cellHeight; ++y) {
            for (int x = 0; x < cellWidth; ++x) {
                // The top bit is the leftmost pixel: x = 0 tests 0x80, x = 7 tests 0x01.
                if ((g[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0)
                    s[static_cast<std::size_t>((y0 + y) * surfaceWidth + x0 + x)] =
                        static_cast<std::uint8_t>(colour);
            }
        }
        ++column;
    }
}

}  // namespace

void drawKeyPanel(Surface& picture) {
    const int left = (keyPanelFirstColumn - 1) * cellWidth;
    const int top = (keyPanelFirstRow - 1) * cellHeight;
    const int right = left + keyPanelColumns * cellWidth - 1;
    const int bottom = top + keyPanelRows * cellHeight - 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const bool edge = y == top || y == bottom || x == left || x == right;
            picture[static_cast<std::size_t>(y * surfaceWidth + x)] =
                static_cast<std::uint8_t>(edge ? panelBorder : panelFill);
        }
    }
    const int column = keyPanelFirstColumn + 2;
    putText(picture, keyPanelFirstRow + 1, column, "Keys (Alt+K closes this)", headingColour);
    // The heading is in row 4 and row 5 stays blank; the 16 lines fill rows 6 to 21, leaving row
    // 22 for the bottom border.
    int row = keyPanelFirstRow + 3;
    for (const KeyPanelLine& line : keyPanelLines) {
        putText(picture, row, column, line.keys, keysColour);
        putText(picture, row, column + keyPanelKeysWidth, line.action, actionColour);
        ++row;
    }
}

}  // namespace threebody
