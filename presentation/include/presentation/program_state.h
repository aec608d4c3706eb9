#pragma once

#include "display/display.h"
#include "dynamics/dynamics.h"

namespace threebody {

// Every variable of the demonstration. The entry point creates one, zeroed, for the whole run
// and hands it by reference to each screen, set-up and run; a test makes a fresh one.
struct ProgramState {
    // The StateVector, the working arrays, Masses and stepSize.
    Dynamics dynamics{};
    // Simulated time of the current run, advanced by repeated addition of stepSize.
    double simTime = 0.0;
    // The run ends by itself after the first step that takes simTime past this.
    double endTime = 0.0;
    // The sequence being shown: a whole number 1 to 9 held as a double, tested by exact
    // equality; 9 means all eight have been shown.
    double sequenceNumber = 0.0;
    // Half-width of the square world window: 1.0 from start-up, 1.5 from sequence 4 on.
    double viewScale = 0.0;
    // What the run loop's poll returned in the current iteration.
    KeyText runKey{};
};

}  // namespace threebody
