// The detector fed states made by hand, each showing one kind of event at a known step: the
// events it finds, their steps and their sentences.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "describe/events.h"
#include "describe/whereabouts.h"

namespace threebody {
namespace {

// The step also sets the collision distance: for two masses of 0.5, sqrt(r^3 / 1) falls below
// 0.001 once r is under 0.01.
constexpr double h = 0.001;

// Bodies at (x, y) with velocities (vx, vy).
StateVector at(std::array<double, 2> p1, std::array<double, 2> p2, std::array<double, 2> p3,
               std::array<double, 6> v = {}) {
    // The state holds the three x, the three y, the three vx, then the three vy, so v is given as
    // all vx before all vy.
    return {p1[0], p2[0], p3[0], p1[1], p2[1], p3[1], v[0], v[1], v[2], v[3], v[4], v[5]};
}

// An event copied out of the detector. The strings own their text because Event::sentence() only
// views characters inside the event, which goes when detect() returns.
struct Seen {
    std::string kind;
    long long step;
    std::string sentence;
};

// Runs the detector over states[0] (the start) and the rest as steps of h.
std::vector<Seen> detect(const std::vector<StateVector>& states, Masses m = {0.5, 0.5, 0.5}) {
    // Needs at least one state, as front() is the start. The index of a state in the list is its
    // step number, and the window of half-width 1 puts the close-pass threshold at 0.15.
    EventDetector d;
    RunStart start{states.front(), m, h, -1, -1, 1, 1};
    d.begin(start);
    for (std::size_t k = 1; k < states.size(); ++k)
        d.afterStep(static_cast<double>(k) * h, states[k]);
    std::vector<Seen> seen;
    for (const Event& e : d.events())
        seen.push_back({std::string(eventKindName(e.kind)), e.step, std::string(e.sentence())});
    return seen;
}

// An isosceles triangle on a base of 1 with legs of stretch (at least 1): its longest side
// stretch times its shortest.
StateVector stretched(double stretch) {
    // The apex stands over the middle of the base, so each leg is sqrt(0.25 + stretch^2 - 0.25) =
    // stretch; 1 gives an equilateral triangle.
    return at({-0.5, 0}, {0.5, 0}, {0.0, std::sqrt(stretch * stretch - 0.25)});
}

// Each case lists states by step and the full list of events they must give, so an extra event
// fails as surely as a lacking one.
TEST(Events, EachKindAtItsStep) {
    struct Case {
        const char* name;
        std::function<std::vector<StateVector>()> states;
        std::vector<Seen> expected;
    };
    const std::vector<Case> cases = {
        {"close pass at the pair's lowest distance",
         [] {
             std::vector<StateVector> s;
             // The lowest distance, 0.05, is at index 3 and can only be known as lowest at step 4,
             // yet the event must carry step 3. Body 3 sits 1.2 below the pair, far from both and
             // off their line.
             for (double r : {1.0, 0.5, 0.1, 0.05, 0.1, 0.5})
                 s.push_back(at({-r / 2, 0.3}, {r / 2, 0.3}, {0, -0.9}));
             return s;
         },
         {{"close pass", 3, "light red passes close to bright white"}}},
        {"a pass outside the threshold is none",
         [] {
             std::vector<StateVector> s;
             // The lowest distance, 0.16, is just above the threshold of 0.15.
             for (double r : {1.0, 0.5, 0.2, 0.16, 0.2, 0.5})
                 s.push_back(at({-r / 2, 0.3}, {r / 2, 0.3}, {0, -0.9}));
             return s;
         },
         {}},
        {"collision, said once, and nothing after it",
         [] {
             std::vector<StateVector> s;
             // 0.005 at step 2 is the first distance under the collision limit of 0.01; 0.004 must
             // not be said again.
             for (double r : {1.0, 0.5, 0.005, 0.004, 0.5, 1.0})
                 s.push_back(at({-r / 2, 0.3}, {r / 2, 0.3}, {0, -0.9}));
             // The three in a line with body 3 outside the picture: either would be an event if
             // the detector still spoke.
             s.push_back(at({-0.5, 0}, {0.5, 0}, {5, 0}));
             return s;
         },
         {{"collision", 2, "light red and bright white collide; the steps no longer follow them"}}},
        {"leaves and comes back",
         [] {
             std::vector<StateVector> s;
             // The right edge is at 1, crossed outwards at step 2 (1.01) and inwards at step 4
             // (0.99); staying out at 1.2 adds nothing.
             for (double x : {0.5, 0.9, 1.01, 1.2, 0.99, 0.5})
                 s.push_back(at({-0.5, 0.5}, {-0.5, -0.5}, {x, 0.1}));
             return s;
         },
         {{"leaves", 2, "light blue leaves the picture"},
          {"comes back", 4, "light blue comes back into the picture"}}},
        {"starts outside",
         [] {
             // The same state follows the start, to show that a body still outside is not said to
             // leave.
             return std::vector<StateVector>{at({-0.5, 0.5}, {3, -0.5}, {0.5, 0.1}),
                                             at({-0.5, 0.5}, {3, -0.5}, {0.5, 0.1})};
         },
         {{"starts outside", 0, "bright white starts outside the picture"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Seen> seen = detect(c.states());
        // Stops the test on a different count, since the loop below indexes both lists.
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].kind, c.expected[i].kind);
            EXPECT_EQ(seen[i].step, c.expected[i].step);
            EXPECT_EQ(seen[i].sentence, c.expected[i].sentence);
        }
    }
}

TEST(Events, ALineIsSaidAtMostOnceInTwoUnitsOfTime) {
    EventDetector d;
    // Body 3 is 0.001 off a base of 1: the area is 0.0005 against about 0.219 for the equilateral
    // triangle, a ratio near 0.002 and so below 0.02.
    const StateVector line = at({-0.5, 0}, {0.5, 0}, {0.1, 0.001});
    const StateVector triangle = at({-0.5, 0}, {0.5, 0}, {0, 0.5});
    d.begin({line, {0.5, 0.5, 0.5}, h, -1, -1, 1, 1});
    // t 0 line, 0.5 out, 1.0 line (too soon), 1.5 out, 2.0 line (said), 2.5 out, 3.0 line.
    for (int k = 1; k <= 6; ++k)
        d.afterStep(0.5 * k, k % 2 == 0 ? line : triangle);
    std::vector<double> times;
    for (const Event& e : d.events()) {
        if (e.kind != EventKind::inALine)
            continue;  // the returns to the start
        EXPECT_EQ(e.sentence(), "the three are in a line");
        times.push_back(e.t);
    }
    // A gap of exactly 2.0 is enough to say a line again. Multiples of 0.5 are exact in a double,
    // so the times can be compared for equality.
    EXPECT_EQ(times, (std::vector<double>{0.0, 2.0}));
}

TEST(Events, TheTriangleBreaksUpOnlyAfterItHasHeld) {
    for (const double held : {0.5, 1.5}) {
        SCOPED_TRACE(held);
        EventDetector d;
        const double dt = 0.1;
        // The half-width of 2 keeps the apex in the picture: at stretch 2.0 it stands at about
        // 1.94, so no body leaves and adds an event.
        d.begin({stretched(1.0), {0.5, 0.5, 0.5}, h, -2, -2, 2, 2});
        int k = 1;
        // The near-equilateral states last until t = 0.4 or t = 1.4, either side of the hold of
        // 1.0.
        for (; k * dt < held; ++k)
            d.afterStep(k * dt, stretched(1.05));
        d.afterStep(k * dt, stretched(1.3));
        d.afterStep((k + 1) * dt, stretched(1.6));
        d.afterStep((k + 2) * dt, stretched(2.0));
        const auto events = d.events();
        if (held < 1.0) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1U);
            EXPECT_EQ(events[0].kind, EventKind::triangleBreaksUp);
            // Step k has stretch 1.3, past 1.1 but short of 1.5, so the break-up belongs to the
            // 1.6 of the next step. The 2.0 after it must not repeat it.
            EXPECT_EQ(events[0].step, k + 1);
            EXPECT_EQ(events[0].sentence(), "the triangle breaks up");
        }
    }
}

TEST(Events, AReturnNamesTheTimeSinceTheStart) {
    EventDetector d;
    const StateVector start = at({-0.5, 0.2}, {0.5, 0.2}, {0, -0.4}, {0, 0, 0, 0.3, -0.3, 0});
    d.begin({start, {0.5, 0.5, 0.5}, h, -1, -1, 1, 1});
    // Away by 0.3 in one position, back to 0.01, then away again.
    int k = 1;
    // With half-width 1 the distance is the offset itself. 0.1 and 0.3 pass the 0.04 that allows a
    // return, and the lowest value under 0.02 is 0.01 at the fourth step, t = 0.25 * 4 = 1.0.
    for (const double off : {0.1, 0.3, 0.1, 0.01, 0.02, 0.3}) {
        StateVector s = start;
        s[2] += off;
        d.afterStep(0.25 * k++, s);
    }
    ASSERT_EQ(d.events().size(), 1U);
    const Event& e = d.events()[0];
    EXPECT_EQ(e.kind, EventKind::returnToStart);
    EXPECT_EQ(e.t, 1.0);
    EXPECT_EQ(e.sentence(), "all three are back where they started, after 1.000");
}

TEST(Events, AnEscapeIsSaidOnceWithThePairLeftBound) {
    // Bodies 1 and 2 circle each other (bound); body 3 flies off, then keeps going.
    for (const bool pairBound : {true, false}) {
        SCOPED_TRACE(pairBound);
        // The pair is 1 apart with a total mass of 1. At 0.3 each way the relative speed is 0.6,
        // and 0.18 - 1 is negative, so bound; at 2.0 it is 4, and 8 - 1 is positive, so unbound.
        const double v = pairBound ? 0.3 : 2.0;
        EventDetector d;
        const auto state = [&](double x3) {
            return at({-0.5, 0}, {0.5, 0}, {x3, 0}, {0, 0, 5, v, -v, 0});
        };
        d.begin({at({-0.5, 0}, {0.5, 0}, {0, 0.5}, {0, 0, 5, v, -v, 0}),
                 {0.5, 0.5, 0.5},
                 h,
                 -1,
                 -1,
                 1,
                 1});
        // An escape needs body 3 more than 3 times the pair's separation of 1 from their centre:
        // 2.0 is too near, 3.5 qualifies, and 5.0 must not say it again.
        d.afterStep(h, state(2.0));
        d.afterStep(2 * h, state(3.5));
        d.afterStep(3 * h, state(5.0));
        std::vector<std::string> sentences;
        // Body 3 also leaves the picture and stands in line with the pair, so other kinds are
        // passed over.
        for (const Event& e : d.events())
            if (e.kind == EventKind::escape)
                sentences.emplace_back(e.sentence());
        ASSERT_EQ(sentences.size(), 1U);
        EXPECT_EQ(sentences[0], pairBound ? "light blue escapes, leaving light red and bright "
                                            "white bound"
                                          : "light blue escapes");
    }
}

TEST(Events, ARunWithMoreEventsThanRoomKeepsTheFirst) {
    EventDetector d;
    const StateVector out = at({-0.5, 0}, {0.5, 0.3}, {5, 0.1});
    // Body 3 is 0.1 from its place at the start, beyond the return tolerance of 0.02.
    const StateVector in = at({-0.5, 0}, {0.5, 0.3}, {0.4, -0.3});
    // A start that no later state is near, so that only the picture's edge is crossed.
    d.begin({at({-0.5, 0}, {0.5, 0.3}, {0.5, -0.3}), {0.5, 0.5, 0.5}, h, -1, -1, 1, 1});
    // Each step crosses the edge once and gives one event, so 4106 steps fill the 4096 places and
    // drop 10. The last one kept is then that of step 4096.
    const auto steps = static_cast<long long>(EventDetector::capacity) + 10;
    for (long long k = 1; k <= steps; ++k)
        d.afterStep(static_cast<double>(k) * h, k % 2 == 1 ? out : in);
    EXPECT_EQ(d.events().size(), EventDetector::capacity);
    EXPECT_EQ(d.dropped(), 10U);
    EXPECT_EQ(d.events().back().step, static_cast<long long>(EventDetector::capacity));
}

}  // namespace
}  // namespace threebody

namespace threebody {
namespace {

// Twelve different values, three different masses and unequal window sides make a swapped field
// show up.
TEST(Events, ARunStartsFromWhatTheDriverPublishes) {
    const StateVector bodies = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    Whereabouts where;
    // With no bodies published yet, the result is all zeros.
    EXPECT_EQ(bodiesOf(where), StateVector{});
    where.bodyState = bodies.data();
    where.masses = {0.5, 1, 2};
    where.stepSize = 0.001;
    WorldWindow window;
    window.x1 = -1.5;
    window.y1 = -1.25;
    window.x2 = 1.5;
    window.y2 = 1.25;
    const RunStart start = runStartOf(where, window);
    EXPECT_EQ(start.state, bodies);
    EXPECT_EQ(start.masses.m1, 0.5);
    EXPECT_EQ(start.masses.m2, 1);
    EXPECT_EQ(start.masses.m3, 2);
    EXPECT_EQ(start.stepSize, 0.001);
    EXPECT_EQ(start.x1, -1.5);
    EXPECT_EQ(start.y1, -1.25);
    EXPECT_EQ(start.x2, 1.5);
    EXPECT_EQ(start.y2, 1.25);
}

}  // namespace
}  // namespace threebody
