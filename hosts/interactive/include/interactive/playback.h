#pragma once

// The playback controls that the window and the web page keep for themselves: pause, a pace
// that halves and doubles, and what the title or the status line then says. They change when
// the program's steps happen, never what they compute or draw.

#include <string>

namespace threebody {

// Doubling stops at the highest rate, and one more doubling runs unpaced; halving from
// unpaced gives the highest rate, and halving rounds down and stops at the lowest. Rates in
// steps per second, unpacedStepsPerSecond (0) for unpaced.
long long fasterPace(long long stepsPerSecond);
long long slowerPace(long long stepsPerSecond);

// "4,000 steps a second", "1 step a second", or "as fast as it goes" when unpaced.
std::string paceText(long long stepsPerSecond);

// The window's title, or the page's status line, with what just changed after a dash:
// "The Three-Body Problem" alone, or "The Three-Body Problem — paused".
inline constexpr const char* programTitle = "The Three-Body Problem";
std::string titleWith(const std::string& news);

}  // namespace threebody
