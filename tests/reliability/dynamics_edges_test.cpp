// Bodies that meet or fly apart. The integration guards against nothing, so a pair that
// coincides divides by a zero cube and a body thrown far enough overflows; the run must still
// go on, draw nothing where a position is no longer a number, keep every pixel outside the
// viewport, and end by its end time or by "n".

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "driver/screen_layout.h"
#include "headless/headless_host.h"
#include "presentation/program_state.h"
#include "presentation/run_loop.h"

using namespace threebody;

namespace {

constexpr double huge = std::numeric_limits<double>::max();

struct Case {
    const char* name;
    StateVector state;
    Masses masses;
    double stepSize;
    double endTime;
    std::uint64_t nAtPoll;  // 0: no key, the run ends by time
    // From this poll on nothing more may be drawn: every position is no number by then.
    // 0: the bodies stay drawable, or one of them never is.
    std::uint64_t frozenFromPoll;
    int neverDrawnColour;  // a body that no pixel of the viewport may show, or -1
};

// How many iterations a run without keys makes: the first whose running sum of steps passes
// the end time ends it.
std::uint64_t stepsByTime(double stepSize, double endTime) {
    std::uint64_t steps = 0;
    double t = 0.0;
    do {
        t += stepSize;
        ++steps;
    } while (!(t > endTime));
    return steps;
}

bool anyNonFinite(const StateVector& s) {
    for (const double v : s)
        if (!std::isfinite(v))
            return true;
    return false;
}

bool insideViewport(int x, int y) {
    return x >= ScreenLayout::viewportLeft && x <= ScreenLayout::viewportRight &&
           y >= ScreenLayout::viewportTop && y <= ScreenLayout::viewportBottom;
}

}  // namespace

TEST(DynamicsAtItsEdges, TheRunGoesOnDrawsNothingUnusableAndEndsAsUsual) {
    const Masses half = {0.5, 0.5, 0.5};
    const Case cases[] = {
        // Bodies 1 and 2 on one point: their pair's cube is zero from the first evaluation.
        {"two bodies on one point",
         {0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         half,
         0.001,
         0.05,
         0,
         1,
         -1},
        {"all three on one point",
         {0.2, 0.2, 0.2, 0.3, 0.3, 0.3, 1, -1, 0, 0, 0, 1},
         half,
         0.001,
         0.02,
         0,
         1,
         -1},
        {"two bodies on one point, ended by n",
         {0, 0, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         half,
         0.001,
         10.0,
         7,
         1,
         -1},
        // Body 1 is past the largest double after one step; then every difference with it is
        // infinite and every rate no number.
        {"a body thrown out past the largest double",
         {0.9, -0.5, 0, 0, 0, 0.5, huge, 0, 0, 0, 0, 0},
         half,
         1.0,
         20.0,
         0,
         2,
         -1},
        // Body 3 is a finite double far beyond the largest float: drawn in single precision it
        // is infinitely far and never seen, while its distant pull leaves the pair drawn.
        {"a body beyond single precision",
         {-0.5, 0.5, 1e300, 0, 0, 0, 0, 0, 0, -0.3, 0.3, 0},
         half,
         0.001,
         0.3,
         0,
         0,
         9},
        {"a body beyond single precision, ended by n",
         {-0.5, 0.5, -1e300, 0, 0, 1e300, 0, 0, 0, -0.3, 0.3, 0},
         half,
         0.001,
         100.0,
         40,
         0,
         9},
        // Even with no time to run, one step is made and drawn.
        {"one step with bodies on one point and the end already past",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         half,
         0.0,
         -1.0,
         0,
         1,
         -1},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessHost host;
        const auto ds = std::make_unique<DisplayServices>(host);
        ProgramState ps{};
        setUpScreen(*ds, ps);
        const Surface atStart = ds->surface;

        ps.dynamics.state = c.state;
        ps.dynamics.masses = c.masses;
        ps.dynamics.stepSize = c.stepSize;
        ps.endTime = c.endTime;
        ps.simTime = 0.0;
        if (c.nAtPoll != 0)
            host.script.push_back({c.nAtPoll, ordinaryKey('n'), false});
        if (c.frozenFromPoll != 0)
            host.captureAtPoll = c.frozenFromPoll;

        bool ended = false;
        try {
            runSequence(*ds, ps);
        } catch (const ProgramEnd&) {
            ended = true;
        }
        ASSERT_FALSE(ended) << "the run ended the program";

        const std::uint64_t want = c.nAtPoll != 0 ? c.nAtPoll : stepsByTime(c.stepSize, c.endTime);
        EXPECT_EQ(host.pollCount, want) << "the run did not end where it should";

        for (int y = 0; y < surfaceHeight; ++y) {
            for (int x = 0; x < surfaceWidth; ++x) {
                const std::size_t p = static_cast<std::size_t>(y) * surfaceWidth + x;
                if (!insideViewport(x, y) && ds->surface[p] != atStart[p]) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y
                                  << ") outside the viewport changed";
                    y = surfaceHeight;
                    break;
                }
                if (c.neverDrawnColour >= 0 && insideViewport(x, y) &&
                    ds->surface[p] == c.neverDrawnColour) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") shows the unseen body";
                    y = surfaceHeight;
                    break;
                }
            }
        }

        if (c.frozenFromPoll != 0) {
            EXPECT_TRUE(anyNonFinite(ps.dynamics.state)) << "the case never left the numbers";
            ASSERT_TRUE(host.captured.has_value());
            EXPECT_TRUE(*host.captured == ds->surface)
                << "something was drawn after every position had become no number";
        }
        if (c.neverDrawnColour >= 0) {
            // The other two bodies were drawn: the run really ran.
            int lit = 0;
            for (const std::uint8_t v : ds->surface)
                lit += v == 12 || v == 15;
            EXPECT_GT(lit, 20);
        }
    }
}
