/*
 * Steps a pace up and down by powers of two and words it for titles and read-outs. A Pace keeps
 * its starting value and a count of doublings, and each change returns a new one; rounding happens
 * only in stepsPerSecondOf, so it never builds up.
 */
#include "interactive/playback.h"

#include <charconv>
#include <cmath>

#include "interactive/rate.h"

namespace threebody {

namespace {

double exactPace(long long starting, int doublings) {
    return std::ldexp(static_cast<double>(starting), doublings);
}

}  // namespace

Pace startingPace(long long stepsPerSecond) {
    if (stepsPerSecond == unpacedStepsPerSecond)
        return {highestStepsPerSecond, 0, true};
    return {stepsPerSecond, 0, false};
}

Pace fasterPace(const Pace& pace) {
    Pace next = pace;
    if (pace.unpaced)
        return next;
    // From 2000, 12 doublings give 8,192,000; a 13th would pass the limit, so the pace turns
    // unpaced and the count stays at 12, ready for slowerPace to return to.
    if (exactPace(pace.starting, pace.doublings + 1) > highestStepsPerSecond)
        next.unpaced = true;
    else
        ++next.doublings;
    return next;
}

Pace slowerPace(const Pace& pace) {
    Pace next = pace;
    if (pace.unpaced)
        next.unpaced = false;  // back to the fastest paced step
    else if (exactPace(pace.starting, pace.doublings - 1) >= lowestStepsPerSecond)
        --next.doublings;
    return next;
}

long long stepsPerSecondOf(const Pace& pace) {
    if (pace.unpaced)
        return unpacedStepsPerSecond;
    return std::llround(exactPace(pace.starting, pace.doublings));
}

std::string paceText(long long stepsPerSecond) {
    std::string text;
    appendPaceText(stepsPerSecond, text);
    return text;
}

void appendPaceText(long long stepsPerSecond, std::string& out) {
    if (stepsPerSecond == unpacedStepsPerSecond) {
        out.append("as fast as it goes");
        return;
    }
    // Thousands grouped with commas, as the README and the help write rates.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, stepsPerSecond);
    const auto count = static_cast<std::size_t>(end - digits);
    for (std::size_t i = 0; ec == std::errc{} && i < count; ++i) {
        // A comma goes in wherever a multiple of three digits remains: 10000 gets one before index
        // 2, with three left.
        if (i > 0 && (count - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    out.append(stepsPerSecond == 1 ? " step a second" : " steps a second");
}

std::string titleWith(const std::string& news) {
    return titleWith(news, {});
}

std::string titleWith(const std::string& news, const std::string& state) {
    std::string title = programTitle;
    for (const std::string* part : {&news, &state}) {
        if (!part->empty())
            title.append(" \u2014 ").append(*part);
    }
    return title;
}

}  // namespace threebody
