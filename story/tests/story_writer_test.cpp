// writeStory: the text it gives for awkward numbers and lines, and that reading it back gives
// the story bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "story/story.h"
#include "story_check.h"

namespace threebody {
namespace {

// Bodies 1, 2 and 3 at (0, 0), (1, 0) and (0, 1): no two may start at one point.
constexpr StateVector apart = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};

StorySequence sequence(const StateVector& state, Masses masses, double step, double end,
                       double window) {
    StorySequence q;
    q.narration = {"A line"};
    q.initialState = state;
    q.masses = masses;
    q.stepSize = step;
    q.endTime = end;
    q.viewScale = window;
    return q;
}

Story awkwardStory() {
    const double denormalMin = std::numeric_limits<double>::denorm_min();
    const double denormalMax = std::nextafter(std::numeric_limits<double>::min(), 0.0);
    Story s;
    s.intro = std::vector<std::string>{"Quote \" backslash \\ end", "",
                                       "\xa0nbsp \xad soft \xe9\xff", std::string(36, '~')};
    StorySequence a =
        sequence({0.1, 1e-300, -0.0, denormalMin, denormalMax, 0.97000436, -0.24308753,
                  123456789012345680000.0, 1e22, -1e-7, 1.7976931348623157e308, 3.0},
                 {0.5, 0.0, 1e-320}, 0.0002, 3.4, 1.0);
    a.narration = {"", "\xc9l\xe8ve", "", "ends in a space "};
    a.firstRow = 4;
    s.sequences.push_back(a);
    // Windows: a change, then the same again (left out), then back to 1.
    s.sequences.push_back(sequence(apart, {1, 1, 1}, 0.001, 0.0, 1.5));
    s.sequences.push_back(sequence(apart, {1, 1, 1}, 0.001, 20.0, 1.5));
    s.sequences.push_back(sequence(apart, {1, 1, 1}, 1e-3, 0.1 + 0.2, 1.0));
    s.sequences.back().narration.clear();
    return s;
}

TEST(StoryWriter, ReadsBackBitForBit) {
    const Story s = awkwardStory();
    const std::string text = writeStory(s);
    Story back;
    std::string error;
    ASSERT_TRUE((error = parseStory(text, "written.toml", back)).empty()) << error << "\n" << text;
    EXPECT_TRUE(storiesSameBits(s, back)) << text;
    EXPECT_TRUE(std::signbit(back.sequences[0].initialState[2]));
    EXPECT_EQ(writeStory(back), text);
}

TEST(StoryWriter, NumbersInShortestFloatForm) {
    const std::string text = writeStory(awkwardStory());
    const char* expected[] = {
        ("\n[[sequence]]\n"
         "narration = [\n  \"\",\n  \"\xc3\x89l\xc3\xa8ve\",\n  \"\",\n  \"ends in a space \",\n]\n"
         "first_row = 4\n"
         "masses = [0.5, 0.0, 1e-320]\n"
         "positions = [[0.1, 5e-324], [1e-300, 2.225073858507201e-308], [-0.0, 0.97000436]]\n"
         "velocities = [[-0.24308753, -1e-07], [1.2345678901234568e+20, "
         "1.7976931348623157e+308], [1e+22, 3.0]]\n"
         "step = 0.0002\n"
         "end = 3.4\n"
         "\n[[sequence]]\n"),
        ("intro = [\n  \"Quote \\\" backslash \\\\ end\",\n  \"\",\n"
         "  \"\\u00A0nbsp \\u00AD soft \xc3\xa9\xc3\xbf\",\n"),
        "step = 0.001\nend = 0.0\nwindow = 1.5\n\n[[sequence]]\n",
        "step = 0.001\nend = 20.0\n\n[[sequence]]\nnarration = []\n",
        "end = 0.30000000000000004\nwindow = 1.0\n",
    };
    for (const char* part : expected) {
        EXPECT_NE(text.find(part), std::string::npos) << "missing:\n" << part << "\nin:\n" << text;
    }
}

TEST(StoryWriter, StoryWithoutIntroHasNoIntroKey) {
    Story s;
    s.sequences.push_back(sequence(apart, {1, 0, 0}, 0.5, 1.0, 1.0));
    const std::string text = writeStory(s);
    EXPECT_EQ(text.find("\nintro ="), std::string::npos);
    EXPECT_EQ(text.find("\nwindow ="), std::string::npos);
    EXPECT_EQ(text.find("\nfirst_row ="), std::string::npos);
    Story back;
    std::string error;
    ASSERT_TRUE((error = parseStory(text, "w.toml", back)).empty()) << error;
    EXPECT_FALSE(back.intro.has_value());
    EXPECT_TRUE(storiesSameBits(s, back));

    s.intro = std::vector<std::string>{};
    ASSERT_TRUE((error = parseStory(writeStory(s), "w.toml", back)).empty()) << error;
    ASSERT_TRUE(back.intro.has_value());
    EXPECT_TRUE(back.intro->empty());
}

}  // namespace
}  // namespace threebody
