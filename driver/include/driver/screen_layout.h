#pragma once

#include "display/display.h"
#include "presentation/program_state.h"

namespace threebody {

// A block of text cells: rows and columns counted from 1, inclusive.
struct TextRegion {
    int firstRow, lastRow, firstColumn, lastColumn;
};

// The fixed layout of the one screen, made once at start-up and never rebuilt.
struct ScreenLayout {
    static constexpr int backgroundColour = colour::lightBlue;
    // The picture viewport in device pixels, inclusive: 416 x 314.
    static constexpr int viewportLeft = 180;
    static constexpr int viewportTop = 17;
    static constexpr int viewportRight = 595;
    static constexpr int viewportBottom = 330;
    static constexpr int viewportFill = colour::black;
    // Drawn one pixel outside the viewport on every side.
    static constexpr int borderColour = colour::yellow;
    static constexpr double startViewScale = 1.0;
    // Inside the viewport; lines of at most 36 characters.
    static constexpr TextRegion messageArea = {4, 17, 30, 65};
    // In the left margin, clear of the border.
    static constexpr TextRegion instructionPanel = {12, 20, 2, 20};
};

// Enters the graphics mode, paints the background, makes the framed viewport and sets the
// start-up world window (half-width viewScale = 1).
void setUpScreen(DisplayServices& ds, ProgramState& ps);

}  // namespace threebody
