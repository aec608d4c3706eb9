#pragma once

// When the program gives the browser its turn, and the page's rate: plain functions of the
// clock and the query parameter, built and tested on the desktop too.

#include <string_view>

#include "interactive/rate.h"

namespace threebody {

// The steps-per-second value of the page's "rate" query parameter: a whole number from 1 to
// 10,000,000, or "max" for no pacing (0). Empty or anything else keeps the default pace and
// sets valid to false.
struct RateParameter {
    long long stepsPerSecond = defaultStepsPerSecond;
    bool valid = true;
};
RateParameter parseRateParameter(std::string_view text);

// When the program gives the browser its turn. The program gets a turn at each animation
// frame; in it, a paced run takes the polls that its rate has earned since the last turn and
// an unpaced run polls until the turn's time is used up. Each poll is one step of a run.
struct Pacing {
    long long stepsPerSecond = defaultStepsPerSecond;  // 0: as fast as the machine allows
    double turnBudget_ms = 12.0;  // leaves the browser the rest of a 60 Hz frame
    // Earned polls are kept for at most this long, so that a run does not race to catch up
    // after a wait or a hidden tab.
    double maxBacklog_ms = 100.0;

    double turnStart_ms = 0.0;
    double credit = 0.0;  // polls this turn may still take
};

// The program has its turn again at now_ms.
void beginTurn(Pacing& pacing, double now_ms);
// A poll at now_ms; true when the program should give the browser its turn now.
bool pollEndsTurn(Pacing& pacing, double now_ms);
// Whether the turn just begun has earned a step; a pace slower than the frame rate skips
// frames until it has.
bool turnHasCredit(const Pacing& pacing);

}  // namespace threebody
