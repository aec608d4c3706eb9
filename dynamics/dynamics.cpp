#include "dynamics/dynamics.h"

#include <cmath>

namespace threebody {

// The order of every operation below is fixed: squares, roots and cubes through the general
// power function, each product before its division. Changing any of it changes the trails.
void computeDerivatives(Dynamics& d) {
    const StateVector& p = d.probeState;
    StateVector& r = d.rates;
    const Masses& m = d.masses;

    const double dx12 = p[1] - p[0];
    const double dx23 = p[2] - p[1];
    const double dx31 = p[0] - p[2];
    const double dy12 = p[4] - p[3];
    const double dy23 = p[5] - p[4];
    const double dy31 = p[3] - p[5];

    const double r12 = std::pow(std::pow(dx12, 2.0) + std::pow(dy12, 2.0), 0.5);
    const double r23 = std::pow(std::pow(dx23, 2.0) + std::pow(dy23, 2.0), 0.5);
    const double r31 = std::pow(std::pow(dx31, 2.0) + std::pow(dy31, 2.0), 0.5);

    const double c12 = std::pow(r12, 3.0);
    const double c23 = std::pow(r23, 3.0);
    const double c31 = std::pow(r31, 3.0);

    for (int k = 0; k < 6; ++k) {
        r[k] = p[k + 6];
    }

    r[6] = m.m2 * dx12 / c12 - m.m3 * dx31 / c31;
    r[7] = m.m3 * dx23 / c23 - m.m1 * dx12 / c12;
    r[8] = m.m1 * dx31 / c31 - m.m2 * dx23 / c23;
    r[9] = m.m2 * dy12 / c12 - m.m3 * dy31 / c31;
    r[10] = m.m3 * dy23 / c23 - m.m1 * dy12 / c12;
    r[11] = m.m1 * dy31 / c31 - m.m2 * dy23 / c23;
}

// Halving is a division by 2.0 and the weighting a division by 6.0, never a multiplication
// by the reciprocal: the two round differently.
void rk4Step(Dynamics& d) {
    StateVector& y = d.state;
    const double h = d.stepSize;

    for (int s = 0; s < stateSize; ++s)
        d.probeState[s] = y[s];
    computeDerivatives(d);
    for (int s = 0; s < stateSize; ++s)
        d.k1[s] = d.rates[s] * h;
    for (int s = 0; s < stateSize; ++s)
        d.probeState[s] = d.k1[s] / 2.0 + y[s];
    computeDerivatives(d);
    for (int s = 0; s < stateSize; ++s)
        d.k2[s] = d.rates[s] * h;
    for (int s = 0; s < stateSize; ++s)
        d.probeState[s] = d.k2[s] / 2.0 + y[s];
    computeDerivatives(d);
    for (int s = 0; s < stateSize; ++s)
        d.k3[s] = d.rates[s] * h;
    for (int s = 0; s < stateSize; ++s)
        d.probeState[s] = y[s] + d.k3[s];
    computeDerivatives(d);
    for (int s = 0; s < stateSize; ++s)
        d.k4[s] = d.rates[s] * h;
    for (int s = 0; s < stateSize; ++s) {
        y[s] = ((d.k2[s] * 2.0 + d.k1[s]) + d.k3[s] * 2.0 + d.k4[s]) / 6.0 + y[s];
    }
}

}  // namespace threebody
