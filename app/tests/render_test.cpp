#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/render.h"
#include "app/screen_names.h"
#include "pictures/png_writer.h"
#include "support/files.h"
#include "support/png_reader.h"
#include "support/process.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;
namespace fs = std::filesystem;

namespace {

Surface renderSurface(const std::string& screen, const fs::path& dir,
                      const DemonstrationOptions& options = {}) {
    const fs::path file =
        dir / (screen + "-from" + std::to_string(options.firstSequence.value_or(0)) + ".png");
    const std::string error = renderScreen(screen, file.string(), 0, options);
    EXPECT_EQ(error, "");
    Surface s{};
    EXPECT_EQ(readPng(file.string(), s), "");
    return s;
}

}  // namespace

// The golden pictures are regenerated with scripts/update-golden, which runs this test with
// the argument --update-golden: it then writes them into tests/golden instead of comparing.
// An argument, not the environment, so that nothing left set in a shell rewrites them under
// ctest, which never passes it.
TEST(Render, FixedScreensMatchTheirGoldenPictures) {
    const std::vector<std::string> args = ::testing::internal::GetArgvs();
    const bool update = std::find(args.begin(), args.end(), "--update-golden") != args.end();
    const fs::path actualDir = fs::path(THREEBODY_TEST_OUTPUT_DIR) / "golden-actual";
    fs::create_directories(update ? fs::path(THREEBODY_GOLDEN_DIR) : actualDir);
    for (const char* screen : {"title", "intro", "page5", "credits"}) {
        SCOPED_TRACE(screen);
        const fs::path golden = fs::path(THREEBODY_GOLDEN_DIR) / (std::string(screen) + ".png");
        const fs::path actual = actualDir / (std::string(screen) + ".png");
        ASSERT_EQ(renderScreen(screen, (update ? golden : actual).string(), 0), "");
        if (update)
            continue;
        Surface want{}, got{};
        ASSERT_EQ(readPng(golden.string(), want), "") << "no golden picture " << golden;
        ASSERT_EQ(readPng(actual.string(), got), "");
        const std::string diff = differences(got, want);
        EXPECT_EQ(diff, "") << "the picture differs from " << golden << "; it is kept at " << actual
                            << " to look at";
        if (diff.empty())
            fs::remove(actual);
    }
}

TEST(Render, ScaledPictureIsTheSurfaceAtFourToThree) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "scaled");
    const Surface surface = renderSurface("run1", dir);
    const fs::path file = dir / "run1-x2.png";
    const ProcessResult r = runCommand(
        std::string(THREEBODY_EXE) + " --render run1 -o " + shellQuoted(file) + " --scale 2",
        dir.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    IndexedImage image;
    ASSERT_EQ(readIndexedPng(file.string(), image), "");
    ASSERT_EQ(image.width, 1280);
    ASSERT_EQ(image.height, 960);
    ASSERT_GE(image.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(image.palette[i].r, palette[i].r);
        EXPECT_EQ(image.palette[i].g, palette[i].g);
        EXPECT_EQ(image.palette[i].b, palette[i].b);
    }
    // Every surface row shows as two or three output rows, each surface pixel two wide.
    int mismatches = 0;
    for (int y = 0; y < image.height; ++y) {
        const int source = ((2 * y + 1) * 350) / (2 * 960);
        for (int x = 0; x < image.width; ++x)
            mismatches += image.pixels[y * image.width + x] != pixel(surface, x / 2, source);
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Render, RunPicturesAreTakenWhenTheRunEndsBeforeThePageClearsIt) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "runs");
    // Sequence 3's pair moves about the origin, the far body never shows; sequence 8 is the
    // last run, drawn before the credits clear it.
    for (const char* screen : {"run3", "run8"}) {
        SCOPED_TRACE(screen);
        const Surface s = renderSurface(screen, dir);
        int lit[16] = {};
        for (int y = 17; y <= 330; ++y)
            for (int x = 180; x <= 595; ++x)
                ++lit[pixel(s, x, y)];
        EXPECT_GT(lit[12], 500);
        EXPECT_GT(lit[15], 500);
        if (std::string(screen) == "run3")
            EXPECT_EQ(lit[9], 0) << "the third body is far outside the window";
        else
            EXPECT_GT(lit[9], 500);
        // No narration is left in the picture: the run began with a clear.
        EXPECT_EQ(lit[7], 0);
    }
}

TEST(Render, AnOutputThatCannotBeWrittenFailsAndLeavesNothing) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "unwritable");
    fs::create_directories(dir / "taken");
    // A folder named for the file is the user's slip, refused before any work with a hint.
    struct Case {
        const char* name;
        fs::path output;
        int status;
        const char* says;
        int lines;
    };
    const Case cases[] = {
        {"missing directory", dir / "missing" / "x.png", 1, "threebody: cannot write", 1},
        {"a directory in the way", dir / "taken", 2, "is a folder; name a file in it", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult r =
            runCommand(std::string(THREEBODY_EXE) + " --render title -o " + shellQuoted(c.output),
                       dir.string());
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.lines) << r.err;
        EXPECT_EQ(r.err.back(), '\n') << r.err;
    }
    // Nothing but what was there before.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"taken"}));
}

// A demonstration started at sequence N carries over the masses and the world window that
// sequences 1 to N - 1 would have left, so its pages, runs and credits are the same pictures.
TEST(Render, AStartAtSequenceNDrawsTheSamePicturesAsTheWholeDemonstration) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "start");
    struct Case {
        const char* screen;
        int start;
    };
    // Before, at and after sequence 4, which sets the window, and 7, which sets the masses.
    const Case cases[] = {{"run1", 1}, {"run3", 2}, {"run4", 4},  {"run5", 5}, {"run6", 3},
                          {"run7", 7}, {"run8", 6}, {"page6", 6}, {"page8", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " --start " + std::to_string(c.start));
        const Surface whole = renderSurface(c.screen, dir);
        const Surface started = renderSurface(c.screen, dir, {.firstSequence = c.start});
        EXPECT_EQ(differences(started, whole), "");
    }
    // The fixed screens of the golden set that a start can reach.
    for (const auto& [screen, start] :
         {std::pair<std::string, int>{"page5", 5}, {"page5", 2}, {"credits", 8}}) {
        SCOPED_TRACE(screen + " --start " + std::to_string(start));
        Surface golden{};
        ASSERT_EQ(readPng((fs::path(THREEBODY_GOLDEN_DIR) / (screen + ".png")).string(), golden),
                  "");
        EXPECT_EQ(differences(renderSurface(screen, dir, {.firstSequence = start}), golden), "");
    }
}

TEST(Render, TheProgramsStartOptionGivesTheSamePictureFile) {
    const fs::path dir =
        freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "start-program");
    const fs::path whole = dir / "run7.png";
    const fs::path started = dir / "run7-start7.png";
    const ProcessResult a = runCommand(
        std::string(THREEBODY_EXE) + " --render run7 -o " + shellQuoted(whole), dir.string());
    ASSERT_EQ(a.status, 0) << a.err;
    const ProcessResult b = runCommand(
        std::string(THREEBODY_EXE) + " --render run7 --start 7 -o " + shellQuoted(started),
        dir.string());
    ASSERT_EQ(b.status, 0) << b.err;
    Surface x{}, y{};
    ASSERT_EQ(readPng(whole.string(), x), "");
    ASSERT_EQ(readPng(started.string(), y), "");
    EXPECT_EQ(differences(y, x), "");
}

TEST(Render, AScreenBeforeTheStartIsRefusedAndNoFileIsWritten) {
    const fs::path dir =
        freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "before-start");
    for (const auto& [screen, start] : {std::pair<std::string, int>{"page3", 5},
                                        {"run4", 5},
                                        {"title", 1},
                                        {"intro", 2},
                                        {"run7", 8}}) {
        SCOPED_TRACE(screen + " --start " + std::to_string(start));
        const fs::path file = dir / (screen + ".png");
        const std::string error = renderScreen(screen, file.string(), 0, {.firstSequence = start});
        EXPECT_NE(error.find(screen), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(file));
    }
}

// Every screen from one walk is the picture a walk for that screen alone draws; the files
// already there are replaced, and nothing else is left in the folder.
TEST(Render, AllScreensAtOnceAreEachScreenAlone) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "all"),
                   alone = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "render", "alone");
    std::ofstream(dir / "title.png") << "an old file in the way";
    const ProcessResult r = runCommand(
        std::string(THREEBODY_EXE) + " --render all -o " + shellQuoted(dir) + " --scale 1",
        alone.string());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> want, got;
    for (const ScreenName& screen : screenNames)
        want.push_back(std::string(screen.name) + ".png");
    for (const auto& entry : fs::directory_iterator(dir))
        got.push_back(entry.path().filename().string());
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    for (const ScreenName& screen : screenNames) {
        const std::string name(screen.name);
        SCOPED_TRACE(name);
        const fs::path one = alone / (name + ".png");
        ASSERT_EQ(renderScreen(name, one.string(), 1), "");
        IndexedImage a, b;
        ASSERT_EQ(readIndexedPng((dir / one.filename()).string(), a), "");
        ASSERT_EQ(readIndexedPng(one.string(), b), "");
        EXPECT_EQ(a.width, 640);
        EXPECT_EQ(a.height, 480);
        EXPECT_TRUE(a.pixels == b.pixels);
    }
}
