#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/long_runs.h"
#include "app/trajectory.h"
#include "story/story.h"
#include "story/story_catalogue.h"

using namespace threebody;

namespace {

// A story of runs of the given step counts at step 1: a run to end E makes E + 1 steps.
std::unique_ptr<StoryCatalogue> storyOfSteps(std::initializer_list<long long> steps) {
    Story story;
    for (const long long n : steps) {
        StorySequence s;
        s.narration = {"x"};
        s.masses = {1, 1, 1};
        s.initialState = {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        s.stepSize = 1.0;
        s.endTime = static_cast<double>(n - 1);
        story.sequences.push_back(s);
    }
    return std::make_unique<StoryCatalogue>(std::move(story));
}

}  // namespace

// Ten minutes at 2,000 steps a second are 1,200,000 steps: one more is a long run.
TEST(LongRuns, MoreThanTenMinutesAtTheStartingPaceIsNamed) {
    const auto story = storyOfSteps({1'200'000, 1'200'001, 10'000'000, 5});
    const Catalogue catalogue = story->catalogue();
    ASSERT_EQ(stepsOfUndisturbedRun(catalogue, 2), 1'200'001);
    const std::vector<std::string> news = longRunNews(catalogue, 2000);
    ASSERT_EQ(news.size(), 5u);
    EXPECT_EQ(news[1], "") << "exactly ten minutes";
    EXPECT_EQ(news[2], "run2 lasts 10 min at 2,000 steps a second");
    EXPECT_EQ(news[3], "run3 lasts 83 min at 2,000 steps a second");
    EXPECT_EQ(news[4], "");
    EXPECT_EQ(allLongRuns(news),
              "run2 lasts 10 min at 2,000 steps a second; run3 lasts 83 min "
              "at 2,000 steps a second (Alt+Plus doubles the pace)");
    // Faster, run 3 still lasts more than ten minutes; unpaced, nothing is long.
    EXPECT_EQ(allLongRuns(longRunNews(catalogue, 16000)),
              "run3 lasts 10 min at 16,000 steps a second (Alt+Plus doubles the pace)");
    EXPECT_EQ(allLongRuns(longRunNews(catalogue, 0)), "");
    EXPECT_EQ(allLongRuns(longRunNews(builtInCatalogue(), 2000)), "")
        << "the built-in runs are short";
}
