#pragma once

// The controls a teacher reaches for, kept by the window and the web page alike: going back
// and forward between screens, a few steps while paused, the time read-out, holding a run's
// end and the loop for a display. The rules are here once; the hosts only carry them out.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "display/display.h"

namespace threebody {

enum class WalkKey {
    back,     // Alt+Left
    forward,  // Alt+Right
    title,    // Alt+Up
};

// The screen a walk key goes to from where the demonstration stands, or nothing. Back: from a
// run (or its end) its own page, from a page the one before, from page 1 the title, from the
// credits the last page. Forward: from the title or the introduction page 1, from a page or a
// run the next page, from the last the credits. Title: the title, from anywhere but the title.
std::optional<ScreenJump> walkTarget(const Whereabouts& here, WalkKey key);

// The steps one press gives while paused: a sixtieth of a second's worth at the pace, rounded
// up and at least one; 100 when unpaced.
long long pausedStepCount(long long stepsPerSecond);

// "sequence 3 of 8 · t 2.41 of 7.00 · 2,000 steps a second" on a page or in a run; the
// screen's name and the pace elsewhere.
std::string readoutText(const Whereabouts& here, double simTime, long long stepsPerSecond);
// The same written into out, which allocates nothing once reserved with readoutTextMaxBytes
// (the page writes it from its run loop).
inline constexpr std::size_t readoutTextMaxBytes = 160;
void writeReadoutText(const Whereabouts& here, double simTime, long long stepsPerSecond,
                      std::string& out);
// The read-out is rewritten at most this often.
inline constexpr std::chrono::milliseconds readoutInterval{250};

// While a run's end is held: "run 3 ended; Pause goes on".
std::string heldText(int run);

// Shown while Caps Lock is on over a run or a narration page, where only lowercase keys act.
inline constexpr const char* capsLockText = "Caps Lock is on: only lowercase c and n act";
bool capsLockMatters(const Whereabouts& here);

// Shown while the keyboard is elsewhere (the browser's downloads panel, another window), until
// the picture has it again.
inline constexpr const char* keysAwayText =
    "the keys went to the browser; click the picture to go on";

// With the loop, the credits left this long without a key start again from the title.
inline constexpr std::chrono::seconds loopIdle{60};
template <typename TimePoint>
bool loopIdleOver(TimePoint creditsShown, TimePoint now) {
    return now - creditsShown >= loopIdle;
}

// Standing states put together for a title or a status line, in the order given, "; "
// between them; empty ones are left out.
std::string joinStanding(std::initializer_list<std::string> parts);

}  // namespace threebody
