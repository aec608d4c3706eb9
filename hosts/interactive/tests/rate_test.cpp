/*
 * Checks which texts are read as a pace and which are refused, comparing optionals so that a
 * refusal stays distinct from the 0 that "max" gives.
 */
#include <gtest/gtest.h>

#include "interactive/rate.h"

namespace threebody {
namespace {

TEST(Rate, TakesOneToTenMillionOrMax) {
    struct Case {
        std::string_view text;
        std::optional<long long> stepsPerSecond;
    };
    // A typed "0" is refused though "max" yields 0. Leading zeros are accepted, so length alone
    // decides nothing; the last case is too large for a long long.
    const Case cases[] = {
        {"max", 0},
        {"1", 1},
        {"2000", 2000},
        {"0002000", 2000},
        {"10000000", 10'000'000},
        {"10000001", std::nullopt},
        {"0", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12abc", std::nullopt},
        {"1e3", std::nullopt},
        {"MAX", std::nullopt},
        {"maximum", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(parseStepsPerSecond(c.text), c.stepsPerSecond);
    }
    EXPECT_EQ(defaultStepsPerSecond, 2000);
}

}  // namespace
}  // namespace threebody
