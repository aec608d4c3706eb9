#pragma once

// What the bodies do, in words: the events of a run, found from the state after each step.
// Nothing here integrates; it reads the state the run loop has just made, and it allocates
// nothing once made, so that a host's run loop can call it after every step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "dynamics/dynamics.h"

namespace threebody {

// The bodies as the docs name them, by their colours.
inline constexpr std::array<std::string_view, 3> bodyColourName = {"light red", "bright white",
                                                                   "light blue"};

enum class EventKind : std::uint8_t {
    closePass,         // two bodies at their closest, close together
    startsOutside,     // a body is outside the picture as the run begins
    leavesPicture,     // a body crosses out of the world window
    comesBack,         // and back into it
    escape,            // a body leaves the other two for good
    inALine,           // the three are in a line
    triangleBreaksUp,  // a near-equilateral triangle stops being one
    returnToStart,     // all three back near their starting positions and velocities
    collision,         // two bodies so close that the steps mean nothing any more
};

// The kind's name, as --describe's tests and the captions' notes give it.
std::string_view eventKindName(EventKind kind);

struct Event {
    static constexpr std::size_t sentenceCapacity = 96;

    double t = 0;        // the run's time of the step the event belongs to
    long long step = 0;  // that step, 0 for the start
    EventKind kind = EventKind::closePass;
    std::uint8_t bodies = 0;  // bit b for body b + 1
    std::array<char, sentenceCapacity> text{};
    std::uint8_t length = 0;

    std::string_view sentence() const { return {text.data(), length}; }
};

// What a run starts from: the state before its first step, its masses and step, and the
// world window it is drawn in (any two opposite corners).
struct RunStart {
    StateVector state{};
    Masses masses{};
    double stepSize = 0;
    double x1 = -1, y1 = -1, x2 = 1, y2 = 1;
};

// The thresholds. Each is relative to the run's own scales (its world window, its masses and
// step), so that a teacher's story in other units gets the same events as the built-in runs.
namespace eventThreshold {
// A pass is close below this fraction of the world window's half-width: a sixth of the way
// from the centre to the edge, where two discs on the screen look almost touching.
inline constexpr double closePass = 0.15;
// After a close pass the same pair must be this many times the threshold apart before its
// next one is said, so that a tight pair circling each other is one event, not one an orbit.
inline constexpr double closePassRearm = 2.0;
// A body escapes when its energy relative to the other two's centre of mass is positive, it is
// moving away, and it is this many times farther from that centre than the two are from each
// other: far enough that the pair pulls on it as one mass.
inline constexpr double escapeSeparation = 3.0;
// In a line: the triangle's area over that of an equilateral one with the same sum of squared
// sides below this; 0.02 puts the middle body off the line by under a hundredth of its length.
inline constexpr double inALine = 0.02;
// A line is said at most once in this much of the run's time, since the figure-of-eight passes
// through one several times a turn.
inline constexpr double inALineRepeat = 2.0;
// Near-equilateral: the longest side at most this many times the shortest.
inline constexpr double equilateral = 1.1;
// ... held for this much of the run's time, so a chaotic run that passes through the shape
// does not count as having made one.
inline constexpr double equilateralHold = 1.0;
// The triangle has broken up once its longest side is this many times its shortest: half as
// long again, which nobody would call equilateral.
inline constexpr double brokenUp = 1.5;
// Back at the start: the distance in the state from the start, positions in world
// half-widths and velocities in the speed of a circular orbit of the whole mass at one
// half-width, below this. The figure-of-eight comes within a thousandth of it; the
// equilateral triangle of run 6, shrinking and growing again, comes back within 0.05 but has
// begun to turn out of shape, and the precessing figure-of-eight stays farther still.
inline constexpr double returnToStart = 0.02;
// ... having first been twice that far, so that the start itself is not a return.
inline constexpr double returnRearm = 2.0;
// A collision: a pair so close that the time in which they swing round each other,
// sqrt(r^3 / (m_i + m_j)), is shorter than one step. The step then jumps across the pass and
// what follows is the integration's error, not the bodies' motion.
inline constexpr double collisionStepsPerSwing = 1.0;
}  // namespace eventThreshold

class EventDetector {
  public:
    // Room for this many events of a run; a run with more keeps the first ones and counts the
    // rest as dropped.
    static constexpr std::size_t capacity = 4096;

    EventDetector();

    // A new run: forgets the last one and says what the start already shows (a body
    // outside the picture, the three in a line).
    void begin(const RunStart& start);
    // After a step: the state it made and the run's time. Returns the number of events it
    // added (they are the last ones of events()).
    std::size_t afterStep(double t, const StateVector& state);

    std::span<const Event> events() const { return events_; }
    std::size_t dropped() const { return dropped_; }
    // A collision has been said: the detector is silent from there on.
    bool collided() const { return collided_; }

  private:
    // A distance's last two values (squared), for a lowest point seen one step later.
    struct Pair {
        double last = 0, beforeLast = 0;
        bool armed = true;
    };
    void look(double t, const StateVector& s);
    Event* add(double t, EventKind kind, std::uint8_t bodies);

    std::vector<Event> events_;  // reserved to capacity once
    std::size_t dropped_ = 0;
    RunStart start_{};
    long long step_ = 0;
    double prevT_ = 0;  // the time of the step before
    double halfWidth_ = 1;
    double speedScale_ = 1;
    // The thresholds of this run, squared as the tests take them.
    double close2_ = 0, closeRearm2_ = 0;
    std::array<double, 3> collisionLimit_{};
    double left_ = 0, right_ = 0, bottom_ = 0, top_ = 0;
    double invHalf2_ = 1, invSpeed2_ = 1;
    double returnTolerance2_ = 0, returnRearm2_ = 0;
    // For each body, the other two's shares of their mass, in the order (i+1, i+2) mod 3.
    std::array<std::array<double, 2>, 3> share_{};
    std::array<Pair, 3> pairs_{};
    std::array<bool, 3> inside_{};
    bool escaped_ = false;
    bool collided_ = false;
    bool lineNow_ = false;
    double lastLine_ = 0;
    bool anyLine_ = false;
    bool nearEquilateral_ = false;
    double nearSince_ = 0;
    bool triangle_ = false;
    Pair return_{};
    double lastReturn_ = 0;
};

// The pairs in the order events name them: (1, 2), (1, 3), (2, 3), as body indices.
inline constexpr std::array<std::array<int, 2>, 3> bodyPairs = {{{0, 1}, {0, 2}, {1, 2}}};

}  // namespace threebody
