// Story files shown by the demonstration: the built-in sequences written out as a story give
// the same demonstration, a story's own sequences run to their end whatever the bodies do,
// and the command line takes a story in every mode.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/trajectory.h"
#include "driver/demonstration.h"
#include "headless/headless_host.h"
#include "pictures/png_writer.h"
#include "story/story_catalogue.h"
#include "support/files.h"
#include "support/png_reader.h"
#include "support/process.h"

using namespace threebody;
using namespace threebody::testing_support;
namespace fs = std::filesystem;

namespace {

// What a user who presses the space bar on every page sees: the surface at every wait, and
// at the polls named in runEnds (the last poll of each run), with the poll counts.
struct Watched {
    std::vector<std::uint64_t> waitPolls;
    std::vector<Surface> atWaits;
    std::vector<Surface> atRunEnds;
    int status = -1;
    bool starved = true;
};

Watched watchWalk(const Catalogue& catalogue, const std::set<std::uint64_t>& runEnds = {}) {
    auto host = std::make_unique<HeadlessHost>();
    Watched w;
    host->keyWhenWaiting = ordinaryKey(' ');
    host->onWait = [&](DisplayServices& ds) { w.atWaits.push_back(ds.surface); };
    host->onPoll = [&](DisplayServices& ds) {
        if (runEnds.count(host->pollCount) != 0)
            w.atRunEnds.push_back(ds.surface);
    };
    auto ds = std::make_unique<DisplayServices>(*host);
    DemonstrationOptions options;
    options.catalogue = catalogue;
    w.status = runDemonstration(*ds, options);
    w.waitPolls = host->waitPolls;
    w.starved = host->starved;
    return w;
}

std::unique_ptr<StoryCatalogue> parsed(const std::string& text) {
    Story story;
    std::string error;
    EXPECT_TRUE((error = parseStory(text, "test.toml", story)).empty()) << error;
    return std::make_unique<StoryCatalogue>(std::move(story));
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

// One sequence of a story, with a page of one line.
std::string sequence(const std::string& masses, const std::string& positions,
                     const std::string& velocities, const std::string& step, const std::string& end,
                     const std::string& window = "") {
    return "[[sequence]]\nnarration = [\"a line\"]\nmasses = " + masses +
           "\npositions = " + positions + "\nvelocities = " + velocities + "\nstep = " + step +
           "\nend = " + end + "\n" + (window.empty() ? "" : "window = " + window + "\n");
}

}  // namespace

TEST(Story, TheTemplateIsTheBuiltInDemonstrationBitForBitAndPixelForPixel) {
    const std::string text = writeStory(storyOfCatalogue(builtInCatalogue()));
    const auto story = parsed(text);
    ASSERT_EQ(story->catalogue().sequences.size(), 8u);

    // The same numbers, row for row, for every sequence.
    for (int n = 1; n <= 8; ++n) {
        std::ostringstream builtIn, fromStory;
        const long long steps = writeTrajectory(n, std::nullopt, builtIn);
        EXPECT_EQ(writeTrajectory(story->catalogue(), n, std::nullopt, fromStory), steps) << n;
        EXPECT_TRUE(builtIn.str() == fromStory.str()) << "sequence " << n;
    }

    // The same screens at every wait, the same picture at the end of every run, at the same
    // polls: a run's last poll is the one before the next page's wait.
    const Watched plain = watchWalk(builtInCatalogue());
    ASSERT_EQ(plain.waitPolls.size(), 11u);
    std::set<std::uint64_t> runEnds;
    for (std::size_t i = 3; i < plain.waitPolls.size(); ++i)
        runEnds.insert(plain.waitPolls[i] - 1);
    const Watched a = watchWalk(builtInCatalogue(), runEnds);
    const Watched b = watchWalk(story->catalogue(), runEnds);
    EXPECT_EQ(b.status, 0);
    EXPECT_EQ(a.waitPolls, b.waitPolls);
    ASSERT_EQ(a.atRunEnds.size(), 8u);
    ASSERT_EQ(b.atRunEnds.size(), 8u);
    for (std::size_t i = 0; i < a.atWaits.size() && i < b.atWaits.size(); ++i)
        EXPECT_TRUE(a.atWaits[i] == b.atWaits[i]) << "wait " << i;
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_TRUE(a.atRunEnds[i] == b.atRunEnds[i]) << "end of run " << i + 1;
}

// Bodies that leave the picture or pass within a hair of one another: each run goes on to its
// end by time, and so does the program. (Bodies that start at one point are refused.)
TEST(Story, RunsThatLeaveTheWindowOrCollideStillEndByTime) {
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t steps;  // of the one run, counted as the run loop counts them
    };
    const std::vector<Case> cases = {
        {"flying out",
         sequence("[1, 1, 1]", "[[0, 0], [0.5, 0], [0, 0.5]]", "[[100, 0], [0, -100], [-100, 100]]",
                  "0.01", "1"),
         101},
        {"a close pass",
         sequence("[1, 1, 0]", "[[-0.5, 1e-9], [0.5, -1e-9], [0, 0.9]]",
                  "[[0.7, 0], [-0.7, 0], [0, 0]]", "0.001", "1"),
         1001},
        {"a tiny window",
         sequence("[1, 1, 1]", "[[0, 0], [0.05, 0], [0, 0.05]]", "[[0, 0], [0, 0], [0, 0]]",
                  "0.001", "0.2", "0.1"),
         201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto story = parsed(c.text);
        const Watched w = watchWalk(story->catalogue());
        EXPECT_EQ(w.status, 0);
        EXPECT_FALSE(w.starved) << "the program did not reach its normal end";
        // Title, the page (a story without intro has no introduction page), then the credits
        // once the run has ended by time.
        ASSERT_EQ(w.waitPolls.size(), 3u);
        EXPECT_EQ(w.waitPolls[2] - w.waitPolls[1] - 1, c.steps);
    }
}

TEST(Story, TheCommandLineTakesAStoryInEveryMode) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "story", "modes");
    std::string text = "intro = [\"A story of ten\"]\n";
    for (int i = 0; i < 10; ++i)
        text += sequence("[1, 2, 3]", "[[0.5, 0], [-0.5, 0], [0, 0.5]]",
                         "[[0, 0.1], [0, -0.1], [0.1, 0]]", "0.01", "0.5");
    writeFile(dir / "ten.toml", text);
    const std::string exe =
        std::string(THREEBODY_EXE) + " --story '" + (dir / "ten.toml").string() + "'";

    const ProcessResult trajectory = runCommand(exe + " --trajectory 10 --steps 2", dir.string());
    EXPECT_EQ(trajectory.status, 0) << trajectory.err;
    EXPECT_EQ(trajectory.out.substr(0, trajectory.out.find('\n')),
              "step,t,x1,x2,x3,y1,y2,y3,vx1,vx2,vx3,vy1,vy2,vy3");
    EXPECT_NE(trajectory.out.find("\n0,0,0.5,-0.5,0,0,0,0.5,0,0,0.1,0.1,-0.1,0\n"),
              std::string::npos)
        << trajectory.out;
    // Integrated with the story's masses 1, 2 and 3: with them, and only with them, the
    // momentum (0.3, -0.1) stays put.
    const std::string last = trajectory.out.substr(trajectory.out.rfind("\n2,") + 1);
    std::vector<double> v;
    std::istringstream fields(last);
    for (std::string f; std::getline(fields, f, ',');)
        v.push_back(std::stod(f));
    ASSERT_EQ(v.size(), 14u) << last;
    EXPECT_NEAR(1 * v[8] + 2 * v[9] + 3 * v[10], 0.3, 1e-12);
    EXPECT_NEAR(1 * v[11] + 2 * v[12] + 3 * v[13], -0.1, 1e-12);

    for (const char* screen : {"intro", "page10", "run10", "credits"}) {
        SCOPED_TRACE(screen);
        const fs::path png = dir / (std::string(screen) + ".png");
        const ProcessResult r = runCommand(
            exe + " --start 9 --render " + screen + " -o '" + png.string() + "'", dir.string());
        if (std::string(screen) == "intro") {
            EXPECT_EQ(r.status, 2) << "a start skips the introduction";
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        Surface s{};
        EXPECT_EQ(readPng(png.string(), s), "");
    }

    // Every screen in one pass: title, introduction, ten pages, ten runs and the credits; and
    // a recording of the last run.
    const fs::path all = dir / "all";
    fs::create_directories(all);
    const ProcessResult every =
        runCommand(exe + " --render all -o '" + all.string() + "'", dir.string());
    EXPECT_EQ(every.status, 0) << every.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(all), fs::directory_iterator{}), 23);
    EXPECT_TRUE(fs::exists(all / "page10.png"));
    const ProcessResult gif =
        runCommand(exe + " --record run10 -o '" + (dir / "run10.gif").string() + "'", dir.string());
    EXPECT_EQ(gif.status, 0) << gif.err;
    EXPECT_GT(fs::file_size(dir / "run10.gif"), 0u);

    // Past the story's last sequence, as past the built-in eighth. The files are named in the
    // test's folder, where the checks below look.
    const std::string png = " -o '" + (dir / "x.png").string() + "'";
    const std::string gifFile = " -o '" + (dir / "x.gif").string() + "'";
    for (const std::string& args : {std::string(" --trajectory 11"), std::string(" --start 11"),
                                    " --render run11" + png, " --record run11" + gifFile}) {
        const ProcessResult r = runCommand(exe + args, dir.string());
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("10"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / "x.png"));
        EXPECT_FALSE(fs::exists(dir / "x.gif"));
    }
}

TEST(Story, ABadStoryIsOneLineWithItsPlaceAndStatusTwoAndNothingRuns) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "story", "bad");
    writeFile(dir / "typo.toml",
              "[[sequence]]\nnarration = []\nmasses = [1, 1, 1]\n"
              "positions = [[0, 0], [1, 0], [0, 1]]\nvelocity = [[0, 0], [0, 0], [0, 0]]\n"
              "step = 0.01\nend = 1\n");
    struct Case {
        std::string file, begins;
    };
    for (const Case& c : {Case{"typo.toml", "typo.toml:5:1: sequence 1: unknown key \"velocity\""},
                          Case{"missing.toml", "missing.toml: cannot open"}}) {
        SCOPED_TRACE(c.file);
        const fs::path png = dir / "out.png";
        const ProcessResult r =
            runCommand(std::string(THREEBODY_EXE) + " --story '" + (dir / c.file).string() +
                           "' --render title -o '" + png.string() + "'",
                       dir.string());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(first.find(c.begins), std::string::npos) << r.err;
        EXPECT_EQ(first.find((dir / c.file).string()), 0u) << "the line starts with the file";
        EXPECT_NE(r.err.find("\nSee 'threebody --story-template' for a file to start from.\n"),
                  std::string::npos)
            << "a hint for stories follows";
        EXPECT_FALSE(fs::exists(png));
    }
}

TEST(Story, TheTemplateIsPrintedAndRefusesTheOtherModes) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "story", "template");
    const ProcessResult r =
        runCommand(std::string(THREEBODY_EXE) + " --story-template", dir.string());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, writeStory(storyOfCatalogue(builtInCatalogue())));
    // No space at the end of a line, nor of a page line's text, where an editor would show
    // nothing and a teacher would not know it is there.
    EXPECT_EQ(r.out.find(" \n"), std::string::npos);
    EXPECT_EQ(r.out.find(" \","), std::string::npos) << r.out;
    // Sequence 3's third body, 10000 away, says why it is there, just before its position.
    const std::size_t third = r.out.find("[10000.0, 0.0]");
    const std::size_t why = r.out.find("# Body 3 starts far outside the view");
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(why, third);
    EXPECT_EQ(r.out.find("far outside the view", third), std::string::npos) << "said once";
    for (const char* args :
         {" --story-template --trajectory 1", " --story-template --start 2",
          " --story-template --render title -o x.png", " --story-template --story x.toml"}) {
        const ProcessResult bad = runCommand(std::string(THREEBODY_EXE) + args, dir.string());
        EXPECT_EQ(bad.status, 2) << args;
    }
}

// The stories that come with the program, every run of each drawn to its end.
TEST(Story, TheExampleStoriesRunToTheirEnds) {
    for (const char* name : {"pythagorean.toml", "unequal-triangle.toml", "figure-eight.toml"}) {
        SCOPED_TRACE(name);
        Story read;
        std::string error;
        ASSERT_TRUE(
            (error = readStoryFile(std::string(THREEBODY_STORIES_DIR) + "/" + name, read)).empty())
            << error;
        const std::size_t count = read.sequences.size();
        const StoryCatalogue story(std::move(read));
        const Watched plain = watchWalk(story.catalogue());
        EXPECT_EQ(plain.status, 0);
        EXPECT_FALSE(plain.starved);
        ASSERT_EQ(plain.waitPolls.size(), count + 3);
        std::set<std::uint64_t> runEnds;
        for (std::size_t i = 3; i < plain.waitPolls.size(); ++i)
            runEnds.insert(plain.waitPolls[i] - 1);
        const Watched w = watchWalk(story.catalogue(), runEnds);
        ASSERT_EQ(w.atRunEnds.size(), count);
        // Every run left a trail of each body's colour in the viewport.
        for (std::size_t run = 0; run < count; ++run) {
            std::set<int> colours;
            for (int y = 17; y <= 330; ++y)
                for (int x = 180; x <= 595; ++x)
                    colours.insert(w.atRunEnds[run][y * 640 + x]);
            for (int c : {12, 15, 9})
                EXPECT_EQ(colours.count(c), 1u) << "run " << run + 1 << ", colour " << c;
        }
    }
}

// A story without intro has no introduction page: the built-in one speaks of other masses.
TEST(Story, WithoutIntroThereIsNoIntroductionPage) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "story", "no-intro");
    writeFile(dir / "plain.toml", sequence("[1, 2, 3]", "[[0.5, 0], [-0.5, 0], [0, 0.5]]",
                                           "[[0, 0.1], [0, -0.1], [0.1, 0]]", "0.01", "0.5"));
    const std::string exe =
        std::string(THREEBODY_EXE) + " --story '" + (dir / "plain.toml").string() + "'";
    const ProcessResult intro =
        runCommand(exe + " --render intro -o '" + (dir / "intro.png").string() + "'", dir.string());
    EXPECT_EQ(intro.status, 2);
    EXPECT_NE(intro.err.find("this story has no introduction page"), std::string::npos)
        << intro.err;
    EXPECT_FALSE(fs::exists(dir / "intro.png"));
    const ProcessResult bad = runCommand(exe + " --render Run1 -o x.png", dir.string());
    EXPECT_NE(bad.err.find("the screens are title, page1..page1, run1..run1 and credits"),
              std::string::npos)
        << bad.err;

    fs::create_directories(dir / "all");
    const ProcessResult all =
        runCommand(exe + " --render all -o '" + (dir / "all").string() + "'", dir.string());
    EXPECT_EQ(all.status, 0) << all.err;
    std::set<std::string> written;
    for (const fs::directory_entry& e : fs::directory_iterator(dir / "all"))
        written.insert(e.path().filename().string());
    EXPECT_EQ(written,
              (std::set<std::string>{"title.png", "page1.png", "run1.png", "credits.png"}));
}
