#include "driver/screen_layout.h"

#include "presentation/screens.h"

namespace threebody {

static_assert(ScreenLayout::messageArea.firstColumn == messageColumn);
static_assert(ScreenLayout::instructionPanel.firstColumn == panelColumn);
static_assert(ScreenLayout::instructionPanel.lastColumn - panelColumn + 1 == panelWidth);

void setUpScreen(DisplayServices& ds, ProgramState& ps) {
    // Clears the host's text screen: no viewport exists yet.
    checkBreak(ds);
    clearScreen(ds);
    checkBreak(ds);
    enterGraphicsMode(ds);
    // With no viewport and no window the seed is a device pixel, and the blank surface has no
    // pixel of the boundary colour, so the whole surface turns to the background.
    checkBreak(ds);
    floodFill(ds, 1, 1, ScreenLayout::backgroundColour, ScreenLayout::backgroundColour);
    checkBreak(ds);
    ps.viewScale = ScreenLayout::startViewScale;
    checkBreak(ds);
    setViewport(ds, ScreenLayout::viewportLeft, ScreenLayout::viewportTop,
                ScreenLayout::viewportRight, ScreenLayout::viewportBottom,
                ScreenLayout::viewportFill, ScreenLayout::borderColour);
    const float half = static_cast<float>(ps.viewScale);
    checkBreak(ds);
    setWorldWindow(ds, -half, -half, half, half);
}

}  // namespace threebody
