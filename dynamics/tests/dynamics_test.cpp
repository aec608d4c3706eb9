#include <gtest/gtest.h>

#include <cmath>

#include "dynamics/dynamics.h"

using namespace threebody;

namespace {

Dynamics withProbe(const StateVector& s, Masses m) {
    Dynamics d{};
    d.probeState = s;
    d.masses = m;
    return d;
}

double totalEnergy(const Dynamics& d) {
    const StateVector& s = d.state;
    const double m[3] = {d.masses.m1, d.masses.m2, d.masses.m3};
    double kinetic = 0.0;
    for (int i = 0; i < 3; ++i)
        kinetic += 0.5 * m[i] * (s[6 + i] * s[6 + i] + s[9 + i] * s[9 + i]);
    double potential = 0.0;
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            potential -= m[i] * m[j] / std::hypot(s[j] - s[i], s[3 + j] - s[3 + i]);
        }
    }
    return kinetic + potential;
}

const StateVector figureEight = {1, -0.5,       -0.5,      0,         0.319388165, -0.319388165,
                                 0, -1.1406995, 1.1406995, -0.485766, 0.242883,    0.242883};

const StateVector sequenceOne = {-0.5, 0.5, 0.1, 0, 0, 0.6, 0, 0, 0, -0.3, 0.3, -0.3};

}  // namespace

TEST(ComputeDerivatives, CollinearBodiesGiveTheKnownAccelerations) {
    struct Case {
        Masses masses;
        double ax1, ax2, ax3;
    };
    const Case cases[] = {
        {{0.5, 0.5, 0.5}, 0.625, -0.625, 0.0},
        {{1.0, 2.0, 3.0}, 3.5, -3.25, 1.0},
    };
    for (const Case& c : cases) {
        Dynamics d = withProbe({-1, 1, 0, 0, 0, 0, 0.1, -0.2, 0.3, 0.4, -0.5, 0.6}, c.masses);
        computeDerivatives(d);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(d.rates[k], d.probeState[k + 6]) << "slot " << k;
        EXPECT_DOUBLE_EQ(d.rates[6], c.ax1);
        EXPECT_DOUBLE_EQ(d.rates[7], c.ax2);
        EXPECT_DOUBLE_EQ(d.rates[8], c.ax3);
        for (int k = 9; k < 12; ++k)
            EXPECT_EQ(d.rates[k], 0.0) << "slot " << k;
    }
}

TEST(ComputeDerivatives, ForcesBalanceAndDependOnlyOnRelativePositions) {
    const Masses m{0.7, 1.3, 0.4};
    const StateVector s = {0.3, -0.8, 0.25, 0.1, 0.45, -0.6, 0.2, -0.1, 0.05, 0.3, 0.0, -0.2};
    Dynamics d = withProbe(s, m);
    computeDerivatives(d);
    EXPECT_NEAR(m.m1 * d.rates[6] + m.m2 * d.rates[7] + m.m3 * d.rates[8], 0.0, 1e-14);
    EXPECT_NEAR(m.m1 * d.rates[9] + m.m2 * d.rates[10] + m.m3 * d.rates[11], 0.0, 1e-14);

    // Translating every body by the same amount leaves every rate alone.
    Dynamics shifted = withProbe(s, m);
    for (int k = 0; k < 3; ++k)
        shifted.probeState[k] += 2.5;
    for (int k = 3; k < 6; ++k)
        shifted.probeState[k] -= 1.75;
    computeDerivatives(shifted);
    for (int k = 0; k < stateSize; ++k)
        EXPECT_NEAR(shifted.rates[k], d.rates[k], 1e-12) << k;

    // Exchanging bodies 1 and 2 with their velocities and masses exchanges their rates.
    StateVector e = s;
    for (int base : {0, 3, 6, 9})
        std::swap(e[base], e[base + 1]);
    Dynamics exchanged = withProbe(e, {m.m2, m.m1, m.m3});
    computeDerivatives(exchanged);
    for (int base : {0, 3, 6, 9}) {
        EXPECT_NEAR(exchanged.rates[base], d.rates[base + 1], 1e-12);
        EXPECT_NEAR(exchanged.rates[base + 1], d.rates[base], 1e-12);
        EXPECT_NEAR(exchanged.rates[base + 2], d.rates[base + 2], 1e-12);
    }
}

TEST(Rk4Step, ZeroStepLeavesTheStateUnchanged) {
    Dynamics d{};
    d.state = sequenceOne;
    d.masses = {0.5, 0.5, 0.5};
    d.stepSize = 0.0;
    rk4Step(d);
    for (int k = 0; k < stateSize; ++k)
        EXPECT_EQ(d.state[k], sequenceOne[k]) << k;
}

TEST(Rk4Step, MasslessBodiesMoveInStraightLines) {
    Dynamics d{};
    d.state = sequenceOne;
    d.stepSize = 0.01;
    rk4Step(d);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(d.state[k], sequenceOne[k] + sequenceOne[k + 6] * 0.01, 1e-15) << k;
    }
    for (int k = 6; k < 12; ++k)
        EXPECT_EQ(d.state[k], sequenceOne[k]) << k;
    for (int k = 6; k < 12; ++k)
        EXPECT_EQ(d.rates[k], 0.0) << k;
}

TEST(Rk4Step, OneStepFromRestMatchesTheKnownValues) {
    Dynamics d{};
    d.state = {-1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    d.masses = {0.5, 0.5, 0.5};
    d.stepSize = 0.1;
    rk4Step(d);
    EXPECT_NEAR(d.state[0], -0.9968717, 5e-8);
    EXPECT_NEAR(d.state[1], 0.9968717, 5e-8);
    EXPECT_EQ(d.state[2], 0.0);
    EXPECT_NEAR(d.state[6], 0.0626307, 5e-8);
    EXPECT_NEAR(d.state[7], -0.0626307, 5e-8);
    EXPECT_EQ(d.state[8], 0.0);
    for (int k : {3, 4, 5, 9, 10, 11})
        EXPECT_EQ(d.state[k], 0.0) << k;
}

TEST(Rk4Step, PointSymmetricStartStaysPointSymmetric) {
    Dynamics d{};
    d.state = {-0.6, 0.6, 0.0, 0.2, -0.2, 0.0, 0.1, -0.1, 0.0, -0.45, 0.45, 0.0};
    d.masses = {0.8, 0.8, 0.3};
    d.stepSize = 0.001;
    for (int step = 1; step <= 5000; ++step) {
        rk4Step(d);
        ASSERT_EQ(d.state[1], -d.state[0]) << "step " << step;
        ASSERT_EQ(d.state[4], -d.state[3]) << "step " << step;
        ASSERT_EQ(d.state[2], 0.0) << "step " << step;
        ASSERT_EQ(d.state[5], 0.0) << "step " << step;
        ASSERT_EQ(d.state[8], 0.0) << "step " << step;
        ASSERT_EQ(d.state[11], 0.0) << "step " << step;
    }
}

TEST(Rk4Step, ConservesMomentumOverALongRun) {
    Dynamics d{};
    d.state = sequenceOne;
    d.masses = {0.5, 0.5, 0.5};
    d.stepSize = 0.0002;
    const auto momentum = [&d](int base) {
        return d.masses.m1 * d.state[base] + d.masses.m2 * d.state[base + 1] +
               d.masses.m3 * d.state[base + 2];
    };
    const double px = momentum(6), py = momentum(9);
    for (int step = 0; step < 17000; ++step)
        rk4Step(d);
    EXPECT_NEAR(momentum(6), px, 1e-12);
    EXPECT_NEAR(momentum(9), py, 1e-12);
}

TEST(Rk4Step, FigureEightKeepsItsEnergy) {
    Dynamics d{};
    d.state = figureEight;
    d.masses = {1, 1, 1};
    d.stepSize = 0.001;
    const double e0 = totalEnergy(d);
    for (int step = 0; step < 20000; ++step)
        rk4Step(d);
    const double drift = std::fabs((totalEnergy(d) - e0) / e0);
    // RK4 at this step holds the energy to about 1e-12; a mis-weighted stage gives ~1e-4.
    EXPECT_LT(drift, 1e-10);
    // The orbit's period is about 6.33: after 20 time units it is still bound and near the eight.
    EXPECT_LT(std::fabs(d.state[0]), 1.2);
}

TEST(Rk4Step, HalvingTheStepCutsTheErrorSixteenfold) {
    const auto runTo = [](double h, int steps) {
        Dynamics d{};
        d.state = figureEight;
        d.masses = {1, 1, 1};
        d.stepSize = h;
        for (int i = 0; i < steps; ++i)
            rk4Step(d);
        return d.state;
    };
    const StateVector reference = runTo(0.1 / 256, 256 * 10);
    const auto error = [&reference](const StateVector& s) {
        double e = 0.0;
        for (int k = 0; k < stateSize; ++k)
            e = std::fmax(e, std::fabs(s[k] - reference[k]));
        return e;
    };
    const double coarse = error(runTo(0.1 / 4, 4 * 10));
    const double fine = error(runTo(0.1 / 8, 8 * 10));
    const double ratio = coarse / fine;
    EXPECT_GT(ratio, 13.0);
    EXPECT_LT(ratio, 19.0);
}

TEST(Rk4Step, CoincidingBodiesGiveNonFiniteRatesWithoutTrapping) {
    Dynamics d{};
    d.state = {0.2, 0.2, -0.4, 0.1, 0.1, 0.3, 0, 0, 0, 0, 0, 0};
    d.masses = {0.5, 0.5, 0.5};
    d.stepSize = 0.001;
    rk4Step(d);
    EXPECT_FALSE(std::isfinite(d.state[0]));
}
