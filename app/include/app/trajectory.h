#pragma once

#include <optional>
#include <ostream>

#include "app/progress.h"
#include "presentation/catalogue.h"

namespace threebody {

// Prints sequence n of the catalogue as CSV: the starting state at t = 0, then one row after
// each step, with the masses that an undisturbed demonstration has in force there. Without a
// step count it stops after the first step whose t exceeds the record's end time, as an
// undisturbed run does. Returns the number of steps taken. A progress, when given, is told of
// every step.
// With conserved, each row ends with two more columns, energy and angular_momentum: the total
// energy and the angular momentum about the origin of its state (describe/conserved.h).
long long writeTrajectory(const Catalogue& catalogue, int n, std::optional<long long> steps,
                          std::ostream& out, Progress* progress = nullptr, bool conserved = false);
// The same for the built-in sequences.
long long writeTrajectory(int n, std::optional<long long> steps, std::ostream& out);

// The steps sequence n (1..8) takes when nothing ends it early: the run loop's own running sum
// of the step size, until it passes the end time. 0 for a sequence that does not exist.
long long stepsOfUndisturbedRun(const Catalogue& catalogue, int n);
long long stepsOfUndisturbedRun(int n);

}  // namespace threebody
