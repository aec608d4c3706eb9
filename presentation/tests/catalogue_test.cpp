#include <gtest/gtest.h>

#include <cmath>

#include "presentation/catalogue.h"

using namespace threebody;

TEST(Catalogue, StartingStatesAreTheGivenDoubles) {
    const StateVector expected[8] = {
        {-0.5, 0.5, 0.1, 0, 0, 0.6, 0, 0, 0, -0.3, 0.3, -0.3},
        {-0.5, 0.5, 0.15, 0, 0, 0.6, 0, 0, 0, -0.3, 0.3, -0.3},
        {-0.5, 0.5, 10000, 0, 0, 0, 0, 0, 0, -0.3, 0.3, -0.3},
        {-0.8660254037844386, 0.8660254037844386, 0, -0.5, -0.5, 1, 0.2687, 0.2687, -0.5374,
         -0.4654020519937573, 0.4654020519937573, 0},
        {-0.8610254037844386, 0.8660254037844386, 0, -0.5, -0.5, 1, 0.2687, 0.2687, -0.5374,
         -0.4654020519937573, 0.4654020519937573, 0},
        {-0.865395403760336, 0.8660254037844386, 0, -0.5, -0.5, 1, 0.15, 0.15, -0.3,
         -0.25980762113533157, 0.25980762113533157, 0},
        {1, -0.5, -0.5, 0, 0.319388165, -0.319388165, 0, -1.1406995, 1.1406995, -0.485766, 0.242883,
         0.242883},
        {1.03, -0.5, -0.5, 0, 0.319388165, -0.319388165, 0, -1.1406995, 1.1406995, -0.485766,
         0.242883, 0.242883},
    };
    const double stepSizes[8] = {0.0002, 0.0002, 0.0007, 0.0007, 0.001, 0.001, 0.001, 0.001};
    const double endTimes[8] = {3.4, 3.3, 10, 10, 38, 17, 20, 40};
    const auto& cat = sequenceCatalogue();
    for (int i = 0; i < sequenceCount; ++i) {
        SCOPED_TRACE("sequence " + std::to_string(i + 1));
        EXPECT_EQ(cat[i].number, i + 1);
        for (int k = 0; k < stateSize; ++k)
            EXPECT_EQ(cat[i].initialState[k], expected[i][k]) << k;
        EXPECT_EQ(cat[i].stepSize, stepSizes[i]);
        EXPECT_EQ(cat[i].endTime, endTimes[i]);
        EXPECT_EQ(cat[i].hasMasses, i >= 6);
        EXPECT_EQ(cat[i].hasViewScale, i == 3);
    }
    EXPECT_EQ(cat[3].viewScale, 1.5);
    // The triangle offset of sequence 6 is the single-precision 0.00063 widened.
    EXPECT_EQ(cat[5].initialState[0] - (-0.8660254037844386), 0.000630000024102628231048583984375);
}

TEST(Catalogue, MassesCarryOverFromTheLastRecordThatSetsThem) {
    for (int n = 1; n <= 8; ++n) {
        const double m = n <= 6 ? 0.5 : 1.0;
        const Masses got = massesInForce(n);
        EXPECT_EQ(got.m1, m) << n;
        EXPECT_EQ(got.m2, m) << n;
        EXPECT_EQ(got.m3, m) << n;
    }
}

TEST(Catalogue, RecordsAreFoundByExactEquality) {
    for (int n = 1; n <= 8; ++n) {
        ASSERT_NE(findSequence(n), nullptr);
        EXPECT_EQ(findSequence(n)->number, n);
    }
    EXPECT_EQ(findSequence(0.0), nullptr);
    EXPECT_EQ(findSequence(9.0), nullptr);
    EXPECT_EQ(findSequence(std::nextafter(3.0, 4.0)), nullptr);
    EXPECT_EQ(findSequence(NAN), nullptr);
}

TEST(Catalogue, NarrationFitsTheMessageArea) {
    for (const SequenceRecord& r : sequenceCatalogue()) {
        ASSERT_GE(r.narration.size(), 2u);
        ASSERT_LE(r.narration.size(), 5u);
        for (std::size_t i = 0; i < r.narration.size(); ++i) {
            EXPECT_GE(r.narration[i].row, 4);
            EXPECT_LE(r.narration[i].row, 17);
            EXPECT_LE(r.narration[i].text.size(), 36u) << r.narration[i].text;
        }
    }
    // Five lines end in a space that belongs to the text.
    int trailing = 0;
    for (const SequenceRecord& r : sequenceCatalogue()) {
        for (std::size_t i = 0; i < r.narration.size(); ++i)
            trailing += r.narration[i].text.back() == ' ';
    }
    EXPECT_EQ(trailing, 5);
}
