#pragma once

// What the layer's parts (drawing, text, keys, exits) share, and no one outside them sees.

#include <algorithm>
#include <cstring>
#include <string_view>

#include "display/display.h"

namespace threebody::layer {

inline constexpr const char* illegalFunctionCall = "Illegal function call";

// Enough pending spans for any fill the program makes (the start-up fill of the whole surface
// needs about one per row), so that growth, and with it allocation, is left to odd shapes.
inline constexpr std::size_t reservedFillSpans = 8192;

// The break and error texts stand out in light grey whatever the text colour is.
inline constexpr int closingTextColour = colour::lightGrey;

inline std::uint8_t* pixelRow(DisplayServices& ds, int y) {
    return ds.surface.data() + y * surfaceWidth;
}

// Every operation that changes a pixel says so, for the host's uploads.
inline void noteSurfaceChanged(DisplayServices& ds) {
    ++ds.surfaceGeneration;
}

// A line of text that never allocates, so that even "Out of memory" can be told.
struct MessageLine {
    char text[200] = {};
    std::size_t length = 0;
    void append(std::string_view s) {
        const std::size_t n = std::min(s.size(), sizeof text - length);
        std::memcpy(text + length, s.data(), n);
        length += n;
    }
    std::string_view view() const { return {text, length}; }
};

[[noreturn]] inline void illegalCall(DisplayServices& ds, std::string_view operation) {
    errorStop(ds, illegalFunctionCall, operation);
}

// -1 is the text colour; anything else outside 0-15 cannot be shown.
inline int resolveColour(DisplayServices& ds, int colour, std::string_view operation) {
    if (colour == -1)
        return ds.foregroundColour & 0x0F;
    if (colour < 0 || colour >= colourCount)
        illegalCall(ds, operation);
    return colour;
}

// Text from the cursor on in a colour, wrapping past column 80 (text.cpp); and the move to
// column 1 of the next row, scrolling below row 25.
void printText(DisplayServices& ds, std::string_view text, int colour);
void newLine(DisplayServices& ds);

}  // namespace threebody::layer
