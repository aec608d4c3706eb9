#include <gtest/gtest.h>

#include <vector>

#include "headless/headless_host.h"
#include "presentation/run_loop.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

// A screen made as at start-up, a fresh state, and keys scripted by poll count.
struct RunLoop : ::testing::Test {
    HeadlessHost host;
    DisplayServices ds{host};
    ProgramState ps{};

    RunLoop() {
        clearScreen(ds);
        enterGraphicsMode(ds);
        floodFill(ds, 1, 1, 9, 9);
        setViewport(ds, 180, 17, 595, 330, 0, 14);
        setWorldWindow(ds, -1, -1, 1, 1);
    }

    void keyAt(std::uint64_t poll, Keystroke k) { host.script.push_back({poll, k, false}); }
    void keyAt(std::uint64_t poll, char c) {
        keyAt(poll, ordinaryKey(static_cast<std::uint8_t>(c)));
    }

    void load(const StateVector& state, double stepSize, double endTime, Masses m = {}) {
        ps.dynamics.state = state;
        ps.dynamics.masses = m;
        ps.dynamics.stepSize = stepSize;
        ps.endTime = endTime;
        ps.simTime = 0.0;
    }

    DevicePoint centre(const StateVector& s, int body) const {
        DevicePoint p{};
        EXPECT_TRUE(
            mapToDevice(ds, static_cast<float>(s[body]), static_cast<float>(s[3 + body]), p));
        return p;
    }
};

// The two-body pair of the third sequence: a state that stays finite for any step.
const StateVector pair = {-0.5, 0.5, 10000, 0, 0, 0, 0, 0, 0, -0.3, 0.3, -0.3};

// Massless bodies move in straight lines, 0.02 down per step of 0.25: 3 or 4 pixel rows, so
// no disc overlaps the one before it or the ring it started from.
const StateVector driftingDown = {-0.5, 0.5, 0, 0.5, 0.5, 0.5, 0, 0, 0, -0.08, -0.08, -0.08};

void paintBlock(Surface& s, DevicePoint c, int colour) {
    for (std::int64_t y = c.y - 1; y <= c.y + 1; ++y)
        for (std::int64_t x = c.x - 2; x <= c.x + 2; ++x)
            if (x >= 180 && x <= 595 && y >= 17 && y <= 330)
                pixel(s, static_cast<int>(x), static_cast<int>(y)) = colour;
}

void paintRing(Surface& s, DevicePoint c, int colour) {
    paintBlock(s, c, colour);
    for (std::int64_t x = c.x - 1; x <= c.x + 1; ++x)
        pixel(s, static_cast<int>(x), static_cast<int>(c.y)) = 0;
}

void clearViewport(Surface& s) {
    for (int y = 17; y <= 330; ++y)
        for (int x = 180; x <= 595; ++x)
            pixel(s, x, y) = 0;
}

}  // namespace

TEST_F(RunLoop, EndsAfterTheFirstStepThatTakesSimTimePastEndTime) {
    struct Case {
        double stepSize, endTime;
        std::uint64_t steps;
    };
    // 0.1 added eight times is 0.7999999999999999, not 0.8: the time is a running sum, and a
    // sum that lands exactly on endTime takes one more step.
    const Case cases[] = {
        {0.25, 0.5, 3},
        {0.25, 0.6, 3},
        {0.25, 0.0, 1},
        {0.25, -1.0, 1},
        {0.1, 0.7999999999999999, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.stepSize) + ", end " + std::to_string(c.endTime));
        host.pollCount = 0;
        load(pair, c.stepSize, c.endTime, {0.5, 0.5, 0.5});
        Dynamics expected = ps.dynamics;
        double expectedTime = 0.0;
        for (std::uint64_t i = 0; i < c.steps; ++i) {
            rk4Step(expected);
            expectedTime += c.stepSize;
        }
        runSequence(ds, ps);
        EXPECT_EQ(host.pollCount, c.steps);
        EXPECT_EQ(ps.simTime, expectedTime);
        EXPECT_EQ(ps.dynamics.state, expected.state);
    }
}

TEST_F(RunLoop, RingsTheStartThenDrawsAFilledDiscPerBodyPerStep) {
    load(driftingDown, 0.25, 0.7);  // three steps
    Surface expected = ds.surface;
    Dynamics d = ps.dynamics;
    for (int body = 0; body < 3; ++body)
        paintRing(expected, centre(d.state, body), bodyColour[body]);
    for (int step = 0; step < 3; ++step) {
        rk4Step(d);
        for (int body = 0; body < 3; ++body)
            paintBlock(expected, centre(d.state, body), bodyColour[body]);
    }
    runSequence(ds, ps);
    EXPECT_EQ(host.pollCount, 3u);
    EXPECT_EQ(differences(ds.surface, expected), "");
}

TEST_F(RunLoop, ALaterBodysDiscCoversAnEarlierOne) {
    // Bodies 1 and 2 one pixel apart at the middle, body 3 far outside the window.
    load({-0.0045, 0, 10000, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.001, 0.0);
    Surface expected = ds.surface;
    paintBlock(expected, {387, 173}, 12);
    paintBlock(expected, {388, 173}, 15);
    runSequence(ds, ps);
    EXPECT_EQ(differences(ds.surface, expected), "");
}

TEST_F(RunLoop, KeysDuringARun) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint64_t, Keystroke>> keys;
        std::uint64_t steps;
        int wipedAfterStep;  // 0: never wiped
    };
    const auto key = [](char c) { return ordinaryKey(static_cast<std::uint8_t>(c)); };
    const Case cases[] = {
        {"n ends the run after its own step and drawing", {{3, key('n')}}, 3, 0},
        {"C, N, digits and extended keys change nothing",
         {{1, key('C')}, {2, key('N')}, {3, key('7')}, {4, extendedKey(0x48)}, {6, key('n')}},
         6,
         0},
        {"c wipes the viewport and the run goes on", {{4, key('c')}}, 10, 4},
        {"c taken in the last iteration wipes just before the end", {{10, key('c')}}, 10, 10},
        {"c then n: the wipe comes before the end", {{5, key('c')}, {7, key('n')}}, 7, 5},
    };
    // The panel's first line, to see that no wipe reaches the left margin.
    setTextColour(ds, 7);
    setTextCursor(ds, 12, 2);
    printLine(ds, " Press C           ");
    const Surface start = ds.surface;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.surface = start;
        host.pollCount = 0;
        host.script.clear();
        host.nextInput = 0;
        for (const auto& [poll, k] : c.keys)
            keyAt(poll, k);
        load(driftingDown, 0.25, 2.4);  // ten steps by time

        Surface expected = start;
        clearViewport(expected);
        Dynamics d = ps.dynamics;
        if (c.wipedAfterStep == 0)
            for (int body = 0; body < 3; ++body)
                paintRing(expected, centre(d.state, body), bodyColour[body]);
        for (std::uint64_t step = 1; step <= c.steps; ++step) {
            rk4Step(d);
            for (int body = 0; body < 3; ++body)
                paintBlock(expected, centre(d.state, body), bodyColour[body]);
            if (static_cast<int>(step) == c.wipedAfterStep)
                clearViewport(expected);
        }

        runSequence(ds, ps);
        EXPECT_EQ(host.pollCount, c.steps);
        EXPECT_EQ(differences(ds.surface, expected), "");
        EXPECT_TRUE(pollKey(ds).empty()) << "every scripted key was taken by the run";
    }
}
