#include "interactive/rate.h"

namespace threebody {

std::optional<long long> parseStepsPerSecond(std::string_view text) {
    if (text == "max")
        return unpacedStepsPerSecond;
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked digit by digit, so that a long run of digits cannot overflow.
        if (value > highestStepsPerSecond)
            return std::nullopt;
    }
    if (value < lowestStepsPerSecond)
        return std::nullopt;
    return value;
}

}  // namespace threebody
