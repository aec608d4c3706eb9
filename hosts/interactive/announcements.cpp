#include "interactive/announcements.h"

#include <cstdio>

namespace threebody {

namespace {

constexpr std::string_view mergeSeparator = "; ";

// The bodies of an event, lowest first.
std::array<int, 3> bodiesIn(std::uint8_t bits, int& count) {
    std::array<int, 3> b{};
    count = 0;
    for (int i = 0; i < 3; ++i) {
        if ((bits & (1u << i)) != 0)
            b[static_cast<std::size_t>(count++)] = i;
    }
    return b;
}

std::string name(int body) {
    return std::string(bodyColourName[static_cast<std::size_t>(body)]);
}

std::string timeText(double t, const char* format) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, t);
    return buffer;
}

}  // namespace

Announcer::Announcer() {
    pending_.reserve(longest + 64);
}

void Announcer::offer(std::string_view sentence, Time, bool whole) {
    if (sentence.empty())
        return;
    // Already waiting: said once. Searched as a whole part of the merged text.
    for (std::size_t at = 0; at < pending_.size();) {
        const std::size_t end = pending_.find(mergeSeparator, at);
        const std::size_t stop = end == std::string::npos ? pending_.size() : end;
        if (std::string_view(pending_).substr(at, stop - at) == sentence)
            return;
        at = stop + mergeSeparator.size();
    }
    const std::size_t added = sentence.size() + (pending_.empty() ? 0 : mergeSeparator.size());
    if (!whole && !pending_.empty() && pending_.size() + added > longest) {
        ++more_;
        return;
    }
    if (!pending_.empty())
        pending_ += mergeSeparator;
    pending_ += sentence;
}

Announcer::Time Announcer::nextDue() const {
    if (pending_.empty())
        return Time::max();
    return announcedOnce_ ? last_ + announcementSpacing : Time::min();
}

bool Announcer::take(Time now, std::string& out) {
    if (pending_.empty() || (announcedOnce_ && now - last_ < announcementSpacing))
        return false;
    out = pending_;
    if (more_ > 0)
        out += "; and " + std::to_string(more_) + (more_ == 1 ? " more event" : " more events");
    pending_.clear();
    more_ = 0;
    announcedOnce_ = true;
    last_ = now;
    return true;
}

void Announcer::clear() {
    pending_.clear();
    more_ = 0;
}

std::string pastTense(const Event& e) {
    int n = 0;
    const std::array<int, 3> b = bodiesIn(e.bodies, n);
    const std::string_view said = e.sentence();
    switch (e.kind) {
        case EventKind::closePass:
            return n == 2 ? name(b[0]) + " passed close to " + name(b[1]) : std::string(said);
        case EventKind::startsOutside:
            return name(b[0]) + " started outside the picture";
        case EventKind::leavesPicture:
            return name(b[0]) + " left the picture";
        case EventKind::comesBack:
            return name(b[0]) + " came back into the picture";
        case EventKind::escape: {
            // "light blue escapes, leaving ... bound": the rest of the sentence stands.
            const std::size_t verb = said.find(" escapes");
            if (verb == std::string_view::npos)
                return std::string(said);
            return std::string(said.substr(0, verb)) + " escaped" +
                   std::string(said.substr(verb + 8));
        }
        case EventKind::inALine:
            return "the three were in a line";
        case EventKind::triangleBreaksUp:
            return "the triangle broke up";
        case EventKind::returnToStart:
            return "all three were back where they started";
        case EventKind::collision:
            return n == 2 ? name(b[0]) + " and " + name(b[1]) + " collided" : "the bodies collided";
    }
    return std::string(said);
}

std::string runSummary(int run, double endTime, std::span<const Event> events) {
    std::string text = "Run " + std::to_string(run) + " ended at t " + timeText(endTime, "%.1f");
    if (events.empty())
        return text + ".";
    text += ": ";
    const std::size_t shown = std::min(events.size(), summaryEvents);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0)
            text += "; ";
        text += pastTense(events[i]) + " at t " + timeText(events[i].t, "%.1f");
    }
    if (events.size() > shown)
        text += "; and " + std::to_string(events.size() - shown) + " more";
    return text + ".";
}

}  // namespace threebody
