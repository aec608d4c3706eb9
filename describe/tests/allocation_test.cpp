// Describing a run allocates nothing once the detector and the mixer are made: the events, the
// voices, a click and the read-out after every step of a whole run. This program replaces the
// global operator new to count.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "describe/conserved.h"
#include "describe/events.h"
#include "describe/sound.h"
#include "presentation/catalogue.h"
#include "support/counting_allocator.h"

using threebody::testing_support::allocations;

using namespace threebody;

TEST(DescribeAllocation, AWholeRunAllocatesNothing) {
    // Run 5: the triangle, its break-up, close passes and bodies leaving the picture.
    const SequenceRecord& record = sequenceCatalogue()[4];
    Dynamics d{};
    d.state = record.initialState;
    d.masses = massesInForce(5);
    d.stepSize = record.stepSize;
    auto detector = std::make_unique<EventDetector>();
    SoundMixer mixer(44100);
    const SoundScene scene{d.masses, -1.5, 1.5};
    std::array<float, 2 * 64> samples{};
    std::array<char, conservedReadoutCapacity> readout{};
    const ConservedQuantities start = conservedQuantities(d.state, d.masses);

    const std::size_t before = allocations;
    detector->begin({d.state, d.masses, d.stepSize, -1.5, -1.5, 1.5, 1.5});
    mixer.reset(voiceTargets(d.state, scene));
    double t = 0;
    while (!(t > record.endTime)) {
        rk4Step(d);
        t = t + d.stepSize;
        if (detector->afterStep(t, d.state) > 0)
            mixer.click();
        mixer.render(voiceTargets(d.state, scene), samples.data(), 22);
        writeConservedReadout(start, conservedQuantities(d.state, d.masses), readout.data(),
                              readout.size());
    }
    EXPECT_EQ(allocations, before);
    EXPECT_GE(detector->events().size(), 5U) << "the run was described";

    // The counter does count: a new here is seen.
    auto probe = std::make_unique<int>(1);
    EXPECT_GT(allocations, before);
}
