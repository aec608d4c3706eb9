// readStoryFile on real files in a scratch folder: missing, unreadable, too large, at the
// limit, and left as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "story/story.h"
#include "support/scratch.h"

namespace threebody {
namespace {

const std::string goodSequence =
    "[[sequence]]\n"
    "narration = [\"A line\"]\n"
    "masses = [1, 1, 1]\n"
    "positions = [[0, 0], [1, 0], [0, 1]]\n"
    "velocities = [[0, 0], [0, 0], [0, 0]]\n"
    "step = 0.001\n"
    "end = 1\n";

class StoryFile : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = scratch_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    testing_support::ScratchDir scratch_{"story-test"};
    const std::filesystem::path& dir_ = scratch_.path();
};

TEST_F(StoryFile, ReadsAGoodFileAndLeavesItAsItWas) {
    const std::string path = write("good.toml", goodSequence);
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    Story s;
    std::string error;
    ASSERT_TRUE((error = readStoryFile(path, s)).empty()) << error;
    EXPECT_EQ(s.sequences.size(), 1u);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

TEST_F(StoryFile, ErrorsNameTheFile) {
    Story s;
    std::string error;
    const std::string bad = write("bad.toml", goodSequence + "velocity = 1\n");
    EXPECT_FALSE((error = readStoryFile(bad, s)).empty());
    EXPECT_EQ(error.substr(0, bad.size() + 7), bad + ":8:1: s") << error;

    const std::string missing = (dir_ / "none.toml").string();
    EXPECT_FALSE((error = readStoryFile(missing, s)).empty());
    EXPECT_EQ(error, missing + ": cannot open: No such file or directory");

    EXPECT_FALSE((error = readStoryFile(dir_.string(), s)).empty());
    EXPECT_EQ(error, dir_.string() + ": cannot read: Is a directory");
    EXPECT_TRUE(s.sequences.empty());
}

TEST_F(StoryFile, OneMebibyteIsTheLimit) {
    // A comment pads the good file to the limit exactly, then one byte over it.
    const std::size_t limit = 1024 * 1024;
    const std::string head = goodSequence + "#";
    const std::string atLimit = head + std::string(limit - head.size() - 1, 'x') + "\n";
    ASSERT_EQ(atLimit.size(), limit);
    Story s;
    std::string error;
    EXPECT_TRUE((error = readStoryFile(write("limit.toml", atLimit), s)).empty()) << error;

    const std::string over = write("over.toml", "x" + atLimit);
    EXPECT_FALSE((error = readStoryFile(over, s)).empty());
    EXPECT_EQ(error, over + ": larger than 1 MiB; a story file has at most 1,048,576 bytes");
}

TEST_F(StoryFile, AnEndlessDeviceIsRefusedAfterTheLimit) {
    Story s;
    std::string error;
    EXPECT_FALSE((error = readStoryFile("/dev/zero", s)).empty());
    EXPECT_EQ(error, "/dev/zero: larger than 1 MiB; a story file has at most 1,048,576 bytes");
}

}  // namespace
}  // namespace threebody
