#pragma once

#include <string>
#include <vector>

#include "presentation/catalogue.h"

namespace threebody {

// For each run that lasts more than ten minutes at the window's starting pace, one line
// saying which and how long ("run2 lasts 83 min at 2000 steps a second"), by sequence number;
// empty for the others and for index 0. 0 steps a second (max) is unpaced: no line.
std::vector<std::string> longRunNews(const Catalogue& catalogue, long long stepsPerSecond);

// The lines above as one, with what to do about them; empty when there are none.
std::string allLongRuns(const std::vector<std::string>& news);

}  // namespace threebody
