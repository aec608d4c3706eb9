#pragma once

#include <array>

#include "display/display.h"
#include "presentation/program_state.h"

namespace threebody {

// Drawing colours of bodies 1, 2 and 3: light red, bright white, light blue.
inline constexpr std::array<int, 3> bodyColour = {colour::lightRed, colour::white,
                                                  colour::lightBlue};
// The disc of a body in world units, as the single-precision constant the drawing takes.
inline constexpr float discRadius = 0.012f;

// Runs the current sequence from the state its set-up loaded: clears the viewport, rings the
// starting positions, then steps and draws until lowercase "n" or until simTime passes
// endTime. Leaves the picture on the screen.
void runSequence(DisplayServices& ds, ProgramState& ps);

}  // namespace threebody
