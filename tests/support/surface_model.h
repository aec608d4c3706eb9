#pragma once

// An expected picture of the screen, built from the layout's numbers and the font, to hold
// the program's surface against; and a readable account of where two pictures differ.

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "display/display.h"
#include "support/display_model.h"

namespace threebody::testing_support {

inline std::uint8_t& pixel(Surface& s, int x, int y) {
    return s[y * surfaceWidth + x];
}
inline std::uint8_t pixel(const Surface& s, int x, int y) {
    return s[y * surfaceWidth + x];
}

// Background 9, the black viewport x 180-595, y 17-330, its yellow frame one pixel outside.
inline Surface layoutSurface() {
    Surface s;
    s.fill(9);
    for (int y = 16; y <= 331; ++y) {
        for (int x = 179; x <= 596; ++x) {
            const bool frame = x == 179 || x == 596 || y == 16 || y == 331;
            pixel(s, x, y) = frame ? 14 : 0;
        }
    }
    return s;
}

// What printing text at (row, column) in colour leaves: every cell opaque, its glyph in the
// colour and the rest of the cell black.
inline void drawText(Surface& s, int row, int column, std::string_view text, int colour) {
    for (std::size_t i = 0; i < text.size(); ++i)
        DisplayModel::writeCell(s, row, column + static_cast<int>(i),
                                static_cast<std::uint8_t>(text[i]), colour);
}

inline bool textShown(const Surface& s, int row, int column, std::string_view text, int colour) {
    Surface expected = s;
    drawText(expected, row, column, text, colour);
    return expected == s;
}

// Blank when equal; otherwise how many pixels differ and the first few.
inline std::string differences(const Surface& actual, const Surface& expected) {
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < surfaceHeight; ++y) {
        for (int x = 0; x < surfaceWidth; ++x) {
            const int a = pixel(actual, x, y);
            const int e = pixel(expected, x, y);
            if (a == e)
                continue;
            if (++count <= 5)
                out << " (" << x << ", " << y << ") is " << a << ", expected " << e << ";";
        }
    }
    if (count == 0)
        return {};
    return std::to_string(count) + " pixels differ:" + out.str();
}

}  // namespace threebody::testing_support
