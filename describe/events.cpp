#include "describe/events.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
        // snprintf, as the browser build's library has no to_chars of a double; the program
        // runs in the "C" locale, so the point is a point.
        char buffer[48];
        const int n = std::snprintf(buffer, sizeof buffer, "%.3f", v);
        if (n <= 0 || n >= static_cast<int>(sizeof buffer))
            return *this << "?";
        return *this << std::string_view(buffer, static_cast<std::size_t>(n));
    }

  private:
    Event& e_;
};

// Whether the three are in a line: the triangle's area is below inALine of that of the
// equilateral triangle with the same sum of squared sides (whose area is that sum over
// 4 sqrt 3), so that the measure is 1 for equilateral and 0 for a line.
bool inALine(const StateVector& s, const std::array<double, 3>& squaredSides) {
    const double cross =
        (x(s, 1) - x(s, 0)) * (y(s, 2) - y(s, 0)) - (x(s, 2) - x(s, 0)) * (y(s, 1) - y(s, 0));
    const double squares = squaredSides[0] + squaredSides[1] + squaredSides[2];
    constexpr double twoRootThree = 3.4641016151377544;
    return twoRootThree * std::fabs(cross) < eventThreshold::inALine * squares;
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
    const double close = eventThreshold::closePass * halfWidth_;
    close2_ = close * close;
    closeRearm2_ = close2_ * eventThreshold::closePassRearm * eventThreshold::closePassRearm;
    const double h = start.stepSize * eventThreshold::collisionStepsPerSwing;
    for (std::size_t p = 0; p < 3; ++p) {
        const int i = bodyPairs[p][0];
        const int j = bodyPairs[p][1];
        const double r = distance(start.state, i, j);
        pairs_[p] = {r * r, r * r, true};
        const double swing = (mass(start.masses, i) + mass(start.masses, j)) * h * h;
        collisionLimit_[p] = swing * swing;
    }
    for (int i = 0; i < 3; ++i) {
        const double mj = mass(start.masses, (i + 1) % 3), mk = mass(start.masses, (i + 2) % 3);
        const double pair = mj + mk;
        share_[static_cast<std::size_t>(i)] = {pair > 0 ? mj / pair : 0, pair > 0 ? mk / pair : 0};
    }
    left_ = std::min(start.x1, start.x2);
    right_ = std::max(start.x1, start.x2);
    bottom_ = std::min(start.y1, start.y2);
    top_ = std::max(start.y1, start.y2);
    invHalf2_ = 1.0 / (halfWidth_ * halfWidth_);
    invSpeed2_ = 1.0 / (speedScale_ * speedScale_);
    returnTolerance2_ = eventThreshold::returnToStart * eventThreshold::returnToStart;
    const double rearm = eventThreshold::returnToStart * eventThreshold::returnRearm;
    returnRearm2_ = rearm * rearm;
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
    // Squared distances throughout: every test here is one of order, which squaring keeps,
    // and a root a pair a step would be most of what the description costs.
    std::array<double, 3> r2{};
    for (std::size_t p = 0; p < 3; ++p) {
        const int i = bodyPairs[p][0];
        const int j = bodyPairs[p][1];
        const double dx = x(s, i) - x(s, j);
        const double dy = y(s, i) - y(s, j);
        r2[p] = dx * dx + dy * dy;
    }
    double positions = 0, velocities = 0;
    for (std::size_t v = 0; v < 6; ++v) {
        const double d = s[v] - start_.state[v];
        positions += d * d;
        const double u = s[6 + v] - start_.state[6 + v];
        velocities += u * u;
    }
    const bool finite = std::isfinite(r2[0] + r2[1] + r2[2] + positions + velocities);

    // A collision ends the description: what the steps make after it means nothing. The
    // swing time sqrt(r^3 / m) is below the step h when r^6 < (m h^2)^2.
    for (std::size_t p = 0; p < 3 && !collided_; ++p) {
        const int i = bodyPairs[p][0];
        const int j = bodyPairs[p][1];
        const bool closest = !finite && r2[p] == *std::min_element(r2.begin(), r2.end());
        if (closest || (finite && r2[p] * r2[p] * r2[p] < collisionLimit_[p])) {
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
    for (std::size_t p = 0; p < 3; ++p) {
        Pair& pair = pairs_[p];
        if (pair.armed && pair.last < pair.beforeLast && pair.last <= r2[p] &&
            pair.last < close2_) {
            pair.armed = false;
            const int i = bodyPairs[p][0];
            const int j = bodyPairs[p][1];
            --step_;
            Event* e = add(prevT_, EventKind::closePass, bit(i) | bit(j));
            ++step_;
            if (e != nullptr)
                Sentence(*e) << bodyColourName[static_cast<std::size_t>(i)] << " passes close to "
                             << bodyColourName[static_cast<std::size_t>(j)];
        } else if (!pair.armed && r2[p] > closeRearm2_) {
            pair.armed = true;
        }
        pair.beforeLast = pair.last;
        pair.last = r2[p];
    }

    // The picture: the world window, its edges inside.
    for (int b = 0; b < 3; ++b) {
        const bool in =
            x(s, b) >= left_ && x(s, b) <= right_ && y(s, b) >= bottom_ && y(s, b) <= top_;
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
        const double pairMass = mass(start_.masses, j) + mass(start_.masses, k);
        if (!(pairMass > 0))
            continue;
        // Each of the pair's share of its mass, worked out as the run began.
        const double mj = share_[static_cast<std::size_t>(i)][0];
        const double mk = share_[static_cast<std::size_t>(i)][1];
        // The cheap tests first: most steps of most runs fail the distance.
        const double separation2 = r2[static_cast<std::size_t>(2 - i)];  // of the pair (j, k)
        const double cx = mj * x(s, j) + mk * x(s, k);
        const double cy = mj * y(s, j) + mk * y(s, k);
        const double rx = x(s, i) - cx, ry = y(s, i) - cy;
        constexpr double far2 = eventThreshold::escapeSeparation * eventThreshold::escapeSeparation;
        if (!(rx * rx + ry * ry > far2 * separation2))
            continue;
        const double cvx = mj * vx(s, j) + mk * vx(s, k);
        const double cvy = mj * vy(s, j) + mk * vy(s, k);
        const double ux = vx(s, i) - cvx, uy = vy(s, i) - cvy;
        if (!(rx * ux + ry * uy > 0))
            continue;
        const double d = std::sqrt(rx * rx + ry * ry);
        const double energy = 0.5 * (ux * ux + uy * uy) - (mass(start_.masses, i) + pairMass) / d;
        if (!(energy > 0))
            continue;
        escaped_ = true;
        const double wx = vx(s, j) - vx(s, k), wy = vy(s, j) - vy(s, k);
        const bool bound = 0.5 * (wx * wx + wy * wy) - pairMass / std::sqrt(separation2) < 0;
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
    if (inALine(s, r2)) {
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
    const double shortest2 = std::min({r2[0], r2[1], r2[2]});
    const double longest2 = std::max({r2[0], r2[1], r2[2]});
    constexpr double equilateral2 = eventThreshold::equilateral * eventThreshold::equilateral;
    constexpr double brokenUp2 = eventThreshold::brokenUp * eventThreshold::brokenUp;
    if (longest2 < equilateral2 * shortest2) {
        if (!nearEquilateral_) {
            nearEquilateral_ = true;
            nearSince_ = t;
        }
        if (t - nearSince_ >= eventThreshold::equilateralHold)
            triangle_ = true;
    } else {
        nearEquilateral_ = false;
    }
    if (triangle_ && longest2 > brokenUp2 * shortest2) {
        triangle_ = false;
        if (Event* e = add(t, EventKind::triangleBreaksUp, 7))
            Sentence(*e) << "the triangle breaks up";
    }

    // Back at the start: the lowest distance from it in the state, seen one step later.
    const double away = positions * invHalf2_ + velocities * invSpeed2_;
    if (return_.armed && return_.last < return_.beforeLast && return_.last <= away &&
        return_.last < returnTolerance2_) {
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
    } else if (!return_.armed && away > returnRearm2_) {
        return_.armed = true;
    }
    return_.beforeLast = return_.last;
    return_.last = away;
    prevT_ = t;
}

}  // namespace threebody
