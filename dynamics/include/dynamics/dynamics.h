#pragma once

#include <array>

namespace threebody {

// Slots 0-2 x, 3-5 y, 6-8 x-velocity, 9-11 y-velocity of bodies 1, 2, 3.
inline constexpr int stateSize = 12;
using StateVector = std::array<double, stateSize>;

struct Masses {
    double m1 = 0.0;
    double m2 = 0.0;
    double m3 = 0.0;
};

// Everything the integration reads and writes. The program owns one for its whole run;
// a test makes a fresh one. Value-initialised, every slot is 0.
struct Dynamics {
    StateVector state{};
    // Working arrays: the evaluation point, the right-hand side and the four stage increments.
    StateVector probeState{};
    StateVector rates{};
    StateVector k1{};
    StateVector k2{};
    StateVector k3{};
    StateVector k4{};
    Masses masses{};
    double stepSize = 0.0;
};

// Reads probeState and masses, writes all of rates. No softening and no guard: coinciding
// bodies divide by a zero cube and give non-finite rates.
void computeDerivatives(Dynamics& d);

// One classical fourth-order Runge-Kutta step of stepSize, in place on state.
void rk4Step(Dynamics& d);

}  // namespace threebody
