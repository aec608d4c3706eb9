#pragma once

// The words of a run as a reader hears them: the events announced at most once in
// announcementSpacing, those that come close together merged into one announcement, and a
// summary as the run ends. The window shows them as news in its title; the page speaks them
// through its live region. Plain state on a clock the host passes in.

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "describe/events.h"

namespace threebody {

using AnnouncerClock = std::chrono::steady_clock;

// A screen reader reads one announcement to its end before the next; at most one in this time
// keeps a busy run from flooding it.
inline constexpr std::chrono::seconds announcementSpacing{2};

class Announcer {
  public:
    using Time = AnnouncerClock::time_point;
    // An announcement longer than this says how many more events there were instead.
    static constexpr std::size_t longest = 240;

    Announcer();

    // An event's sentence, to be announced at once when none has been in the last
    // announcementSpacing, else merged into the next. A sentence already waiting is not
    // said twice. A whole one (a run's summary) is never cut short for length.
    void offer(std::string_view sentence, Time now, bool whole = false);
    // The announcement due at now, in out; false (out untouched) when none is due.
    bool take(Time now, std::string& out);
    // When the next announcement falls due; Time::max() when nothing waits.
    Time nextDue() const;
    bool waiting() const { return !pending_.empty(); }
    // Forgets what waits (a new run, description turned off); the spacing still holds.
    void clear();

  private:
    std::string pending_;  // reserved: offering allocates nothing
    std::size_t more_ = 0;
    bool announcedOnce_ = false;
    Time last_{};
};

// "Run 5 ended at t 38.0: the triangle broke up at t 15.1; bright white left the picture at
// t 19.5; …": the run's events in the past tense, the first summaryEvents of them, then how
// many more. A run without events ends "Run 4 ended at t 10.0."
inline constexpr std::size_t summaryEvents = 8;
std::string runSummary(int run, double endTime, std::span<const Event> events);
// An event in the past tense: "bright white passed close to light blue".
std::string pastTense(const Event& e);

}  // namespace threebody
