// The fuzzer's seeds and kept findings, and the example stories, through the checks the
// fuzzer runs; the examples must also be good stories.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "story/story.h"
#include "story_check.h"

namespace threebody {
namespace {

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(StoryCorpus, EverySeedKeepsTheFuzzersPromises) {
    int files = 0;
    int good = 0;
    for (const auto& entry : std::filesystem::directory_iterator(STORY_CORPUS)) {
        const std::string text = contents(entry.path());
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(checkStoryInput(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                  "");
        Story s;
        std::string error;
        good += (error = parseStory(text, "seed", s)).empty() ? 1 : 0;
        ++files;
    }
    // Seeds of both kinds, so that the fuzzer starts from good stories and from bad ones.
    EXPECT_GE(files, 10);
    EXPECT_GE(good, 3);
    EXPECT_GE(files - good, 5);
}

TEST(StoryCorpus, ExampleStoriesAreGood) {
    int stories = 0;
    for (const auto& entry : std::filesystem::directory_iterator(STORY_EXAMPLES)) {
        if (entry.path().extension() != ".toml") {
            continue;
        }
        SCOPED_TRACE(entry.path().string());
        Story s;
        std::string error;
        EXPECT_TRUE((error = readStoryFile(entry.path().string(), s)).empty()) << error;
        ++stories;
    }
    EXPECT_GE(stories, 2);
}

TEST(StoryCorpus, FormatPageExampleIsGood) {
    const std::string page = contents(std::filesystem::path(STORY_EXAMPLES) / "README.md");
    const std::size_t begin = page.find("```toml\n");
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = page.find("```", begin + 8);
    ASSERT_NE(end, std::string::npos);
    Story s;
    std::string error;
    ASSERT_TRUE(
        (error = parseStory(page.substr(begin + 8, end - begin - 8), "README.md", s)).empty())
        << error;
    ASSERT_EQ(s.sequences.size(), 1u);
    EXPECT_EQ(s.sequences[0].viewScale, 1.5);
}

}  // namespace
}  // namespace threebody
