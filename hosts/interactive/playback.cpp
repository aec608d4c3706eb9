#include "interactive/playback.h"

#include "interactive/rate.h"

namespace threebody {

long long fasterPace(long long stepsPerSecond) {
    if (stepsPerSecond == unpacedStepsPerSecond)
        return unpacedStepsPerSecond;
    if (stepsPerSecond >= highestStepsPerSecond)
        return unpacedStepsPerSecond;
    return stepsPerSecond > highestStepsPerSecond / 2 ? highestStepsPerSecond : 2 * stepsPerSecond;
}

long long slowerPace(long long stepsPerSecond) {
    if (stepsPerSecond == unpacedStepsPerSecond)
        return highestStepsPerSecond;
    return stepsPerSecond / 2 < lowestStepsPerSecond ? lowestStepsPerSecond : stepsPerSecond / 2;
}

std::string paceText(long long stepsPerSecond) {
    if (stepsPerSecond == unpacedStepsPerSecond)
        return "as fast as it goes";
    // Thousands grouped with commas, as the README and the help write rates.
    const std::string digits = std::to_string(stepsPerSecond);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(',');
        text.push_back(digits[i]);
    }
    text.append(stepsPerSecond == 1 ? " step a second" : " steps a second");
    return text;
}

std::string titleWith(const std::string& news) {
    std::string title = programTitle;
    if (!news.empty())
        title.append(" \u2014 ").append(news);
    return title;
}

}  // namespace threebody
