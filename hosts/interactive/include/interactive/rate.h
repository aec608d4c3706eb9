#pragma once

// How fast a run goes, in integration steps (key polls) per second of wall-clock time: the
// same rule for the command line's --rate, the window and the web page's ?rate=.

#include <optional>
#include <string_view>

namespace threebody {

inline constexpr long long defaultStepsPerSecond = 2000;
inline constexpr long long lowestStepsPerSecond = 1;
inline constexpr long long highestStepsPerSecond = 10'000'000;
// The steps-per-second value that means no pacing at all, as fast as the machine allows.
inline constexpr long long unpacedStepsPerSecond = 0;

// "max" gives unpacedStepsPerSecond; plain decimal digits from 1 to 10,000,000 give their
// number; anything else (empty, a sign, spaces, other words, out of range) gives nothing.
std::optional<long long> parseStepsPerSecond(std::string_view text);

}  // namespace threebody
