// When the program gives the browser its turn, and the page's rate.

#include "web/turn_pacing.h"

#include <algorithm>

namespace threebody {

RateParameter parseRateParameter(std::string_view text) {
    if (const auto rate = parseStepsPerSecond(text))
        return {*rate, true};
    return {defaultStepsPerSecond, false};
}

void beginTurn(Pacing& p, double now_ms) {
    if (p.stepsPerSecond > 0) {
        const double rate_per_ms = static_cast<double>(p.stepsPerSecond) / 1000.0;
        const double elapsed_ms = std::clamp(now_ms - p.turnStart_ms, 0.0, p.maxBacklog_ms);
        // A turn that overspent leaves the credit below zero, so the average pace holds.
        p.credit = std::min(p.credit + rate_per_ms * elapsed_ms, rate_per_ms * p.maxBacklog_ms);
    }
    p.turnStart_ms = now_ms;
}

bool pollEndsTurn(Pacing& p, double now_ms) {
    if (now_ms - p.turnStart_ms >= p.turnBudget_ms)
        return true;
    if (p.stepsPerSecond == 0)
        return false;
    p.credit -= 1.0;
    return p.credit < 1.0;
}

bool turnHasCredit(const Pacing& p) {
    return p.stepsPerSecond == 0 || p.credit >= 1.0;
}

}  // namespace threebody
