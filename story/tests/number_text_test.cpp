// The numbers in the messages about a story, written without to_chars (as the page must) and
// with it (as the command line does): the same text for every double, so that a fault in a
// story reads the same on the page.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "number_text.h"

namespace threebody {
namespace {

std::string byToChars(double v) {
    char buf[400];
    const auto format = plainDigitsFor(v) ? std::chars_format::fixed : std::chars_format::general;
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, format).ptr);
}

TEST(NumberText, WrittenAsAReaderWouldExpect) {
    struct Case {
        double v;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {0.0002, "0.0002"},
        {1000001.0, "1000001"},
        {0.1, "0.1"},
        {1e-5, "0.00001"},
        {9.5e-6, "9.5e-06"},
        {1e17, "1e+17"},
        {1e22, "1e+22"},
        {-1.5e-300, "-1.5e-300"},
        {12345.678, "12345.678"},
        {1e16, "10000000000000000"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortestNumberTextByPrintf(c.v), c.text) << c.text;
        EXPECT_EQ(byToChars(c.v), c.text) << c.text;
    }
}

TEST(NumberText, TheSameAsToCharsForEveryKindOfDouble) {
    std::vector<double> values;
    std::mt19937_64 random(20261224);
    // Any bit pattern: every binade, subnormals too.
    for (int i = 0; i < 200000; ++i)
        values.push_back(std::bit_cast<double>(random()));
    // Powers of two and their neighbours, where the doubles below are closer together.
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308)});
    }
    // Short decimals as a story writes them, and the edges of plain digits.
    std::uniform_int_distribution<int> digits(0, 999999);
    std::uniform_int_distribution<int> power(-12, 22);
    for (int i = 0; i < 100000; ++i)
        values.push_back(digits(random) * std::pow(10.0, power(random)));
    for (const double edge : {1e-5, 1e17}) {
        double below = edge, above = edge;
        for (int i = 0; i < 50; ++i) {
            values.insert(values.end(), {below, above});
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e308);
        }
    }
    int differing = 0;
    for (const double v : values) {
        if (std::isnan(v))
            continue;
        const std::string expected = byToChars(v);
        const std::string got = shortestNumberTextByPrintf(v);
        if (got != expected && ++differing <= 10)
            ADD_FAILURE() << std::hexfloat << v << ": " << got << " for " << expected;
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace threebody
