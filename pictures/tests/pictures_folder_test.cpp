#include "pictures/pictures_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/scratch.h"

namespace threebody {
namespace {

using testing_support::ScratchDir;

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct FolderCase {
    const char* name;
    const char* userDirs;  // nullptr: no file
    bool configHomeSet;
    const char* expected;  // with "H" for $HOME
};

// As xdg-user-dirs writes the file, and the shell would read it.
TEST(PicturesFolder, ReadsUserDirsAsTheShellWould) {
    const FolderCase cases[] = {
        {"no file", nullptr, false, "H"},
        {"the usual", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n",
         false, "H/Pictures"},
        {"in XDG_CONFIG_HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", true, "H/Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/pics\"\n", false, "/srv/pics"},
        {"commented out", "# XDG_PICTURES_DIR=\"$HOME/No\"\n", false, "H"},
        {"the last one wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", false,
         "H/B"},
        {"an escaped quote", "XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", false,
         "H/My \"Pics\""},
        {"relative, not allowed", "XDG_PICTURES_DIR=\"Pictures\"\n", false, "H"},
        {"$HOMEWORK is not $HOME", "XDG_PICTURES_DIR=\"$HOMEWORK\"\n", false, "H"},
        {"no quotes", "XDG_PICTURES_DIR=$HOME/Pictures\n", false, "H"},
        {"$HOME itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", false, "H/"},
    };
    for (const FolderCase& c : cases) {
        ScratchDir scratch("folder");
        const std::string home = scratch / "home";
        const std::string config = c.configHomeSet ? scratch / "config" : home + "/.config";
        std::filesystem::create_directories(config);
        if (c.userDirs != nullptr)
            writeText(config + "/user-dirs.dirs", c.userDirs);
        std::map<std::string, std::string> env{{"HOME", home}};
        if (c.configHomeSet)
            env["XDG_CONFIG_HOME"] = config;
        const std::string got = picturesFolder([&env](const char* name) -> const char* {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        std::string expected = c.expected;
        if (expected[0] == 'H')
            expected = home + expected.substr(1);
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(PicturesFolder, WithoutHomeIsTheCurrentFolder) {
    EXPECT_EQ(picturesFolder([](const char*) -> const char* { return nullptr; }), ".");
}

TEST(TimestampStem, IsTheLocalTime) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 4;
    t.tm_hour = 5;
    t.tm_min = 6;
    t.tm_sec = 7;
    t.tm_isdst = -1;
    EXPECT_EQ(timestampStem(std::mktime(&t)), "threebody-20261204-050607");
}

// A name taken is never written over: the next free suffix is used, and each file keeps its
// bytes.
TEST(PlaceUniquely, NeverOverwrites) {
    ScratchDir scratch("place");
    const std::string folder = scratch.path().string();
    writeText(scratch / "shot.png", "mine");
    writeText(scratch / "shot-3.png", "mine too");
    const char* expected[] = {"shot-2.png", "shot-4.png", "shot-5.png"};
    for (const char* name : expected) {
        const std::string written = temporaryPictureName(folder);
        writeText(written, name);
        std::string placed;
        ASSERT_EQ(placeUniquely(written, folder, "shot", ".png", placed), "");
        EXPECT_EQ(placed, scratch / name);
        EXPECT_EQ(readText(placed), name);
        EXPECT_FALSE(std::filesystem::exists(written));
    }
    EXPECT_EQ(readText(scratch / "shot.png"), "mine");
    EXPECT_EQ(readText(scratch / "shot-3.png"), "mine too");
}

TEST(PlaceUniquely, AFailureSaysWhyAndLeavesNothing) {
    ScratchDir scratch("place-fail");
    const std::string written = temporaryPictureName(scratch.path().string());
    writeText(written, "x");
    std::string placed;
    const std::string error =
        placeUniquely(written, scratch / "no-such-folder", "shot", ".png", placed);
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("no-such-folder/shot.png"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_TRUE(placed.empty());
}

}  // namespace
}  // namespace threebody
