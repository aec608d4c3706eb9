#pragma once

// The quantities the exact motion keeps and the integration keeps only nearly: the total
// energy and the angular momentum, and a read-out of how far they have moved since a run
// began, which is the lesson of a numerical method.

#include <cstddef>
#include <string>

#include "dynamics/dynamics.h"

namespace threebody {

// Kinetic minus potential energy, G = 1: the sum over bodies 1, 2, 3 of m v^2 / 2, less the
// sum over the pairs (1, 2), (1, 3), (2, 3) of m_i m_j / r_ij, each sum taken in that order.
double totalEnergy(const StateVector& state, const Masses& masses);
// About the origin: the sum over bodies 1, 2, 3 of m (x v_y - y v_x).
double angularMomentum(const StateVector& state, const Masses& masses);

struct ConservedQuantities {
    double energy = 0;
    double angularMomentum = 0;
};
ConservedQuantities conservedQuantities(const StateVector& state, const Masses& masses);

// The change of now from start relative to start, or the change itself when start is 0,
// where a relative change means nothing.
double relativeChange(double start, double now);

// The read-out, "E -1.2874 (Δ 2.1e-9) · L 0.3000 (Δ 4e-12)": each quantity to four decimals
// and its change since the start (relativeChange) to two significant digits, "0" for none.
// Written into out without allocating, cut at capacity - 1 characters and ended by a NUL;
// returns the characters written.
std::size_t writeConservedReadout(const ConservedQuantities& start, const ConservedQuantities& now,
                                  char* out, std::size_t capacity);
inline constexpr std::size_t conservedReadoutCapacity = 96;
std::string conservedReadout(const ConservedQuantities& start, const ConservedQuantities& now);

}  // namespace threebody
