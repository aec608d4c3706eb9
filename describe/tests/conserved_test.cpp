// Energy and angular momentum of states whose values are worked out by hand, and the read-out.

#include <gtest/gtest.h>

#include <cmath>

#include "describe/conserved.h"

namespace threebody {
namespace {

TEST(Conserved, QuantitiesOfHandWorkedStates) {
    // Bodies 1 and 2 at (+-1, 0), masses 2 and 3, moving up and down at 1 and 2; body 3 of
    // mass 1 at (0, 4), at rest. Kinetic 0.5*2*1 + 0.5*3*4 = 7; potential 2*3/2 + 2*1/sqrt(17)
    // + 3*1/sqrt(17); angular momentum 2*(1*1) + 3*(-1*-2) = 8.
    const StateVector s = {1, -1, 0, 0, 0, 4, 0, 0, 0, 1, -2, 0};
    const Masses m{2, 3, 1};
    EXPECT_DOUBLE_EQ(totalEnergy(s, m), 7.0 - 3.0 - 5.0 / std::sqrt(17.0));
    EXPECT_DOUBLE_EQ(angularMomentum(s, m), 8.0);
}

TEST(Conserved, TheReadOut) {
    struct Case {
        ConservedQuantities start, now;
        const char* text;
    };
    const Case cases[] = {
        {{-1.2874, 0.3},
         {-1.2874 * (1 - 2.1e-9), 0.3 * (1 + 4e-12)},
         "E -1.2874 (\xce\x94 2.1e-9) \xc2\xb7 L 0.3000 (\xce\x94 4e-12)"},
        {{-0.5, 0}, {-0.5, 3e-15}, "E -0.5000 (\xce\x94 0) \xc2\xb7 L 0.0000 (\xce\x94 3e-15)"},
        {{2, -4}, {2.5, -5}, "E 2.5000 (\xce\x94 2.5e-1) \xc2\xb7 L -5.0000 (\xce\x94 -2.5e-1)"},
        {{1, 1}, {3, 1}, "E 3.0000 (\xce\x94 2e0) \xc2\xb7 L 1.0000 (\xce\x94 0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(conservedReadout(c.start, c.now), c.text);
}

TEST(Conserved, TheReadOutIsCutToItsRoom) {
    char small[12];
    const std::size_t n = writeConservedReadout({1, 1}, {1, 1}, small, sizeof small);
    EXPECT_EQ(n, 10U);
    EXPECT_EQ(std::string(small), "E 1.0000 (");
}

}  // namespace
}  // namespace threebody
