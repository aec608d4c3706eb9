#include "presentation/screens.h"

#include <span>

namespace threebody {

namespace {

// The colour is set only where it changes from the line before; the first line always sets
// it, since the screen before may have left any colour behind.
void printLines(DisplayServices& ds, std::span<const ScreenLine> lines) {
    int colour = -1;
    for (const ScreenLine& line : lines) {
        if (line.colour != colour) {
            checkBreak(ds);
            setTextColour(ds, line.colour);
            colour = line.colour;
        }
        checkBreak(ds);
        setTextCursor(ds, line.row, line.column);
        checkBreak(ds);
        printLine(ds, line.text);
    }
}

}  // namespace

void showTitleScreen(DisplayServices& ds) {
    printLines(ds, titleScreen);
    checkBreak(ds);
    waitForAnyKey(ds);
    checkBreak(ds);
    clearScreen(ds);
}

void showIntroductionPage(DisplayServices& ds, std::span<const ScreenLine> lines) {
    checkBreak(ds);
    clearScreen(ds);
    printLines(ds, lines);
    checkBreak(ds);
    waitForAnyKey(ds);
}

void showInstructionPanel(DisplayServices& ds) {
    printLines(ds, instructionPanel);
}

void showCreditsScreen(DisplayServices& ds) {
    checkBreak(ds);
    clearScreen(ds);
    printLines(ds, creditsScreen);
    checkBreak(ds);
    waitForPageKey(ds);
}

}  // namespace threebody
