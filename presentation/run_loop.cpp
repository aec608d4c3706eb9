#include "presentation/run_loop.h"

namespace threebody {

namespace {

// The drawing operations take single precision: round each position from the state's double.
float bodyX(const ProgramState& ps, int body) {
    return static_cast<float>(ps.dynamics.state[body]);
}
float bodyY(const ProgramState& ps, int body) {
    return static_cast<float>(ps.dynamics.state[3 + body]);
}

}  // namespace

void runSequence(DisplayServices& ds, ProgramState& ps) {
    checkBreak(ds);
    clearScreen(ds);
    for (int body = 0; body < 3; ++body) {
        checkBreak(ds);
        drawCircle(ds, bodyX(ps, body), bodyY(ps, body), discRadius, bodyColour[body]);
    }

    for (;;) {
        // The integration cannot look at the break flag itself, so look on both sides of it.
        checkBreak(ds);
        rk4Step(ps.dynamics);
        checkBreak(ds);

        // Outline first, then fill from the centre with the outline's own colour as the
        // boundary; a later body's disc covers an earlier one.
        for (int body = 0; body < 3; ++body) {
            const float x = bodyX(ps, body);
            const float y = bodyY(ps, body);
            checkBreak(ds);
            drawCircle(ds, x, y, discRadius, bodyColour[body]);
            checkBreak(ds);
            floodFill(ds, x, y, bodyColour[body], bodyColour[body]);
        }

        // Time is a running sum of steps, never a multiple of stepSize.
        checkBreak(ds);
        ps.simTime = ps.simTime + ps.dynamics.stepSize;

        checkBreak(ds);
        ps.runKey = pollKey(ds);

        checkBreak(ds);
        if (ps.runKey == "c") {
            checkBreak(ds);
            clearScreen(ds);
        }

        // Strictly greater: a run that lands exactly on endTime takes one more step.
        checkBreak(ds);
        if (ps.runKey == "n" || ps.simTime > ps.endTime)
            return;
    }
}

}  // namespace threebody
