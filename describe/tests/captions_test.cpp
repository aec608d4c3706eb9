/*
 * Compares what vttTime and webVtt return with whole strings, so padding, blank lines and escapes
 * must match exactly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "describe/captions.h"

namespace threebody {
namespace {

TEST(Captions, Times) {
    EXPECT_EQ(vttTime(0), "00:00:00.000");
    EXPECT_EQ(vttTime(21400), "00:00:21.400");
    // 3600000 + 2 * 60000 + 3 * 1000 + 4 ms, which leaves every field needing its zeros.
    EXPECT_EQ(vttTime(3723004), "01:02:03.004");
}

TEST(Captions, TheFile) {
    const std::vector<Cue> cues = {{1240, 4240, "light red passes close to bright white"},
                                   {5000, 5600, "a < b & c > d"}};
    EXPECT_EQ(webVtt(cues),
              "WEBVTT\n\n1\n00:00:01.240 --> 00:00:04.240\nlight red passes close to bright "
              "white\n\n2\n00:00:05.000 --> 00:00:05.600\na &lt; b &amp; c &gt; d\n");
}

}  // namespace
}  // namespace threebody
