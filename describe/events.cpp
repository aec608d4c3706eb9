#include "describe/events.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace threebody {

namespace {

double x(const StateVector& s, int b) {
    return s[static_cast<std::size_t>(b)];
}
double y(const StateVector& s, int b) {
    return s[static_cast<std::size_t>(3 + b)];
}
double vx(const StateVector& s, int b) {
    return s[static_cast<std::size_t>(6 + b)];
}
double vy(const StateVector& s, int b) {
    return s[static_cast<std::size_t>(9 + b)];
}
double mass(const Masses& m, int b) {
    return b == 0 ? m.m1 : (b == 1 ? m.m2 : m.m3);
}
double distance(const StateVector& s, int i, int j) {
    const double dx = x(s, i) - x(s, j);
    const double dy = y(s, i) - y(s, j);
    return std::sqrt(dx * dx + dy * dy);
}
std::uint8_t bit(int b) {
    return static_cast<std::uint8_t>(1U << b);
}

// A sentence built in place, cut at the event's capacity.
class Sentence {
  public:
    explicit Sentence(Event& e) : e_(e) { e_.length = 0; }
    Sentence& operator<<(std::string_view s) {
        for (const char c : s) {
            if (e_.length + 1U >= Event::sentenceCapacity)
                break;
            e_.text[e_.length++] = c;
        }
        return *this;
    }
    // A number with three decimals.
    Sentence& number(double v) {
        char buffer[32];
        const auto r =
            std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
        return *this << std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer));
    }

  private:
    Event& e_;
};

// The triangle's area over that of the equilateral one with the same sum of squared sides:
// 1 for equilateral, 0 for the three in a line.
double roundness(const StateVector& s, const std::array<double, 3>& r) {
    const double cross =
        (x(s, 1) - x(s, 0)) * (y(s, 2) - y(s, 0)) - (x(s, 2) - x(s, 0)) * (y(s, 1) - y(s, 0));
    const double squares = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    if (!(squares > 0))
        return 0;
    return 2.0 * std::sqrt(3.0) * std::fabs(cross) / squares;
}

}  // namespace

std::string_view eventKindName(EventKind kind) {
    switch (kind) {
        case EventKind::closePass:
            return "close pass";
        case EventKind::startsOutside:
            return "starts outside";
        case EventKind::leavesPicture:
            return "leaves";
        case EventKind::comesBack:
            return "comes back";
        case EventKind::escape:
            return "escape";
        case EventKind::inALine:
            return "line";
        case EventKind::triangleBreaksUp:
            return "break-up";
        case EventKind::returnToStart:
            return "return";
        case EventKind::collision:
            return "collision";
    }
    return "event";
}

EventDetector::EventDetector() {
    events_.reserve(capacity);
}

Event* EventDetector::add(double t, EventKind kind, std::uint8_t bodies) {
    if (events_.size() == capacity) {
        ++dropped_;
        return nullptr;
    }
    Event& e = events_.emplace_back();
    e.t = t;
    e.step = step_;
    e.kind = kind;
    e.bodies = bodies;
    return &e;
}

void EventDetector::begin(const RunStart& start) {
    events_.clear();
    dropped_ = 0;
    start_ = start;
    step_ = 0;
    halfWidth_ = std::fabs(start.x2 - start.x1) / 2.0;
    if (!(halfWidth_ > 0) || !std::isfinite(halfWidth_))
        halfWidth_ = 1;
    const double total = start.masses.m1 + start.masses.m2 + start.masses.m3;
    speedScale_ = total > 0 ? std::sqrt(total / halfWidth_) : 1.0;
    for (std::size_t p = 0; p < 3; ++p) {
        const double r = distance(start.state, bodyPairs[p][0], bodyPairs[p][1]);
        pairs_[p] = {r, r, true};
    }
    inside_ = {true, true, true};
    escaped_ = collided_ = false;
    lineNow_ = anyLine_ = false;
    lastLine_ = 0;
    nearEquilateral_ = triangle_ = false;
    nearSince_ = 0;
    return_ = {0, 0, false};
    lastReturn_ = 0;
    prevT_ = 0;
    look(0.0, start.state);
}

std::size_t EventDetector::afterStep(double t, const StateVector& state) {
    const std::size_t before = events_.size();
    ++step_;
    look(t, state);
    return events_.size() - before;
}

void EventDetector::look(double t, const StateVector& s) {
    if (collided_)
        return;
    std::array<double, 3> r{};
    bool finite = true;
    for (std::size_t p = 0; p < 3; ++p) {
        r[p] = distance(s, bodyPairs[p][0], bodyPairs[p][1]);
        finite = finite && std::isfinite(r[p]);
    }
    for (const double v : s)
        finite = finite && std::isfinite(v);

    // A collision ends the description: what the steps make after it means nothing.
    const double h = start_.stepSize * eventThreshold::collisionStepsPerSwing;
    for (std::size_t p = 0; p < 3 && !collided_; ++p) {
        const int i = bodyPairs[p][0];
        const int j = bodyPairs[p][1];
        const double m = mass(start_.masses, i) + mass(start_.masses, j);
        const bool closest = !finite && r[p] == *std::min_element(r.begin(), r.end());
        if (closest || (finite && r[p] * r[p] * r[p] < m * h * h)) {
            collided_ = true;
            if (Event* e = add(t, EventKind::collision, bit(i) | bit(j)))
                Sentence(*e) << bodyColourName[static_cast<std::size_t>(i)] << " and "
                             << bodyColourName[static_cast<std::size_t>(j)]
                             << " collide; the steps no longer follow them";
        }
    }
    if (!finite && !collided_) {
        collided_ = true;
        if (Event* e = add(t, EventKind::collision, 7))
            Sentence(*e) << "the bodies collide; the steps no longer follow them";
    }
    if (collided_)
        return;

    // A close pass is a pair's distance at its lowest, seen one step later.
    const double close = eventThreshold::closePass * halfWidth_;
    for (std::size_t p = 0; p < 3; ++p) {
        Pair& pair = pairs_[p];
        if (pair.armed && pair.last < pair.beforeLast && pair.last <= r[p] && pair.last < close) {
            pair.armed = false;
            const int i = bodyPairs[p][0];
            const int j = bodyPairs[p][1];
            --step_;
            Event* e = add(prevT_, EventKind::closePass, bit(i) | bit(j));
            ++step_;
            if (e != nullptr)
                Sentence(*e) << bodyColourName[static_cast<std::size_t>(i)] << " passes close to "
                             << bodyColourName[static_cast<std::size_t>(j)];
        } else if (!pair.armed && r[p] > close * eventThreshold::closePassRearm) {
            pair.armed = true;
        }
        pair.beforeLast = pair.last;
        pair.last = r[p];
    }

    // The picture: the world window, its edges inside.
    const double left = std::min(start_.x1, start_.x2), right = std::max(start_.x1, start_.x2);
    const double bottom = std::min(start_.y1, start_.y2), top = std::max(start_.y1, start_.y2);
    for (int b = 0; b < 3; ++b) {
        const bool in = x(s, b) >= left && x(s, b) <= right && y(s, b) >= bottom && y(s, b) <= top;
        auto& was = inside_[static_cast<std::size_t>(b)];
        if (in == was)
            continue;
        was = in;
        const EventKind kind = step_ == 0 ? EventKind::startsOutside
                                          : (in ? EventKind::comesBack : EventKind::leavesPicture);
        if (Event* e = add(t, kind, bit(b))) {
            Sentence sentence(*e);
            sentence << bodyColourName[static_cast<std::size_t>(b)];
            sentence << (kind == EventKind::startsOutside
                             ? " starts outside the picture"
                             : (in ? " comes back into the picture" : " leaves the picture"));
        }
    }

    // An escape: positive energy relative to the other two's centre of mass, moving away from
    // it, and far enough that the pair acts on it as one mass. Said once.
    for (int i = 0; i < 3 && !escaped_; ++i) {
        const int j = (i + 1) % 3;
        const int k = (i + 2) % 3;
        const double mj = mass(start_.masses, j), mk = mass(start_.masses, k);
        const double pairMass = mj + mk;
        if (!(pairMass > 0))
            continue;
        // The cheap tests first: most steps of most runs fail the distance.
        const double separation = r[static_cast<std::size_t>(2 - i)];  // of the pair (j, k)
        const double cx = (mj * x(s, j) + mk * x(s, k)) / pairMass;
        const double cy = (mj * y(s, j) + mk * y(s, k)) / pairMass;
        const double rx = x(s, i) - cx, ry = y(s, i) - cy;
        const double far = eventThreshold::escapeSeparation * separation;
        if (!(rx * rx + ry * ry > far * far))
            continue;
        const double cvx = (mj * vx(s, j) + mk * vx(s, k)) / pairMass;
        const double cvy = (mj * vy(s, j) + mk * vy(s, k)) / pairMass;
        const double ux = vx(s, i) - cvx, uy = vy(s, i) - cvy;
        if (!(rx * ux + ry * uy > 0))
            continue;
        const double d = std::sqrt(rx * rx + ry * ry);
        const double energy = 0.5 * (ux * ux + uy * uy) - (mass(start_.masses, i) + pairMass) / d;
        if (!(energy > 0))
            continue;
        escaped_ = true;
        const double wx = vx(s, j) - vx(s, k), wy = vy(s, j) - vy(s, k);
        const bool bound = 0.5 * (wx * wx + wy * wy) - pairMass / separation < 0;
        const auto lo = static_cast<std::size_t>(std::min(j, k));
        const auto hi = static_cast<std::size_t>(std::max(j, k));
        if (Event* e = add(t, EventKind::escape, bit(i))) {
            Sentence sentence(*e);
            sentence << bodyColourName[static_cast<std::size_t>(i)] << " escapes";
            if (bound)
                sentence << ", leaving " << bodyColourName[lo] << " and " << bodyColourName[hi]
                         << " bound";
        }
    }

    // The three in a line, at most once in inALineRepeat.
    const double round = roundness(s, r);
    if (round < eventThreshold::inALine) {
        if (!lineNow_ && (!anyLine_ || t - lastLine_ >= eventThreshold::inALineRepeat)) {
            anyLine_ = true;
            lastLine_ = t;
            if (Event* e = add(t, EventKind::inALine, 7))
                Sentence(*e) << "the three are in a line";
        }
        lineNow_ = true;
    } else {
        lineNow_ = false;
    }

    // A triangle held near-equilateral, then stretched out of it.
    const double shortest = std::min({r[0], r[1], r[2]});
    const double longest = std::max({r[0], r[1], r[2]});
    const double stretch = shortest > 0 ? longest / shortest : HUGE_VAL;
    if (stretch < eventThreshold::equilateral) {
        if (!nearEquilateral_) {
            nearEquilateral_ = true;
            nearSince_ = t;
        }
        if (t - nearSince_ >= eventThreshold::equilateralHold)
            triangle_ = true;
    } else {
        nearEquilateral_ = false;
    }
    if (triangle_ && stretch > eventThreshold::brokenUp) {
        triangle_ = false;
        if (Event* e = add(t, EventKind::triangleBreaksUp, 7))
            Sentence(*e) << "the triangle breaks up";
    }

    // Back at the start: the lowest distance from it in the state, seen one step later.
    double positions = 0, velocities = 0;
    for (std::size_t v = 0; v < 6; ++v) {
        const double d = s[v] - start_.state[v];
        positions += d * d;
        const double u = s[6 + v] - start_.state[6 + v];
        velocities += u * u;
    }
    const double sum =
        positions / (halfWidth_ * halfWidth_) + velocities / (speedScale_ * speedScale_);
    const double away = std::sqrt(sum);
    if (return_.armed && return_.last < return_.beforeLast && return_.last <= away &&
        return_.last < eventThreshold::returnToStart) {
        return_.armed = false;
        --step_;
        Event* e = add(prevT_, EventKind::returnToStart, 7);
        ++step_;
        if (e != nullptr) {
            Sentence sentence(*e);
            sentence << "all three are back where they started, after ";
            sentence.number(prevT_ - lastReturn_);
        }
        lastReturn_ = prevT_;
    } else if (!return_.armed &&
               away > eventThreshold::returnToStart * eventThreshold::returnRearm) {
        return_.armed = true;
    }
    return_.beforeLast = return_.last;
    return_.last = away;
    prevT_ = t;
}

}  // namespace threebody
