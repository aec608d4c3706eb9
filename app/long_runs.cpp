#include "app/long_runs.h"

#include "app/trajectory.h"
#include "interactive/playback.h"
#include "story/grouped_digits.h"

namespace threebody {

std::vector<std::string> longRunNews(const Catalogue& catalogue, long long stepsPerSecond) {
    const auto count = static_cast<int>(catalogue.sequences.size());
    std::vector<std::string> news(static_cast<std::size_t>(count) + 1);
    if (stepsPerSecond <= 0)
        return news;
    for (int k = 1; k <= count; ++k) {
        // More than ten minutes, to the step; the minutes said are rounded.
        const long long steps = stepsOfUndisturbedRun(catalogue, k);
        if (steps <= 600 * stepsPerSecond)
            continue;
        const long long minutes = (steps + 30 * stepsPerSecond) / (60 * stepsPerSecond);
        news[static_cast<std::size_t>(k)] = "run" + std::to_string(k) + " lasts " +
                                            groupedDigits(minutes) + " min at " +
                                            paceText(stepsPerSecond);
    }
    return news;
}

std::string allLongRuns(const std::vector<std::string>& news) {
    std::string all;
    for (const std::string& line : news) {
        if (!line.empty())
            all += (all.empty() ? "" : "; ") + line;
    }
    return all.empty() ? all : all + " (Alt+Plus doubles the pace)";
}

}  // namespace threebody
