#pragma once

// The playback controls that the window and the web page keep for themselves: pause, a pace
// that halves and doubles, and what the title or the status line then says. They change when
// the program's steps happen, never what they compute or draw.

#include <string>

#include "interactive/rate.h"

namespace threebody {

// The pace of the window and the page: the starting pace times 2^doublings, the doublings held so
// that the pace stays within lowestStepsPerSecond to highestStepsPerSecond, and one doubling past
// that unpaced. Halvings and doublings undo each other exactly, whatever the starting pace.
struct Pace {
    long long starting = defaultStepsPerSecond;  // highestStepsPerSecond when it started unpaced
    int doublings = 0;
    bool unpaced = false;
};
// The pace a run starts at: stepsPerSecond, or unpacedStepsPerSecond for unpaced.
Pace startingPace(long long stepsPerSecond);
Pace fasterPace(const Pace& pace);
Pace slowerPace(const Pace& pace);
// Rounded to whole steps a second (a pacer counts whole steps); unpacedStepsPerSecond when
// unpaced.
long long stepsPerSecondOf(const Pace& pace);

// "4,000 steps a second", "1 step a second", or "as fast as it goes" when unpaced.
std::string paceText(long long stepsPerSecond);
// The same appended to out, which allocates nothing once out has room for it (the page's run
// loop writes it so).
void appendPaceText(long long stepsPerSecond, std::string& out);

// The window's title, or the page's status line, with what just changed after a dash:
// "The Three-Body Problem" alone, or "The Three-Body Problem — paused".
inline constexpr const char* programTitle = "The Three-Body Problem";
std::string titleWith(const std::string& news);
// The same with news in front of a standing state (paused, recording), each after a dash and
// each left out when empty: "The Three-Body Problem — saved x.png — paused".
std::string titleWith(const std::string& news, const std::string& state);

}  // namespace threebody
