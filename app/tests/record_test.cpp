// Recordings of a run: every frame is the surface after its number of steps, as a headless
// walk stopped there shows it; the timing follows the pace; the bytes are the same every time;
// and every bad request or unwritable output is one line and the right status.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/render.h"
#include "driver/demonstration.h"
#include "dynamics/dynamics.h"
#include "headless/headless_host.h"
#include "parse.h"
#include "pictures/png_writer.h"
#include "presentation/catalogue.h"
#include "support/files.h"
#include "support/gif_frames.h"
#include "support/png_reader.h"
#include "support/process.h"

using namespace threebody;
using namespace threebody::testing_support;
namespace fs = std::filesystem;

namespace {

// The demonstration on the headless host, the space bar on every page, with an optional hook
// and capture.
struct Walk {
    HeadlessHost host;
    std::unique_ptr<DisplayServices> ds = std::make_unique<DisplayServices>(host);
    int run() {
        host.keyWhenWaiting = ordinaryKey(' ');
        return runDemonstration(*ds);
    }
};

// Where run k's polls are, found by watching a plain walk: its page waits at one poll, takes
// the key at the next, and each step of the run polls once until the next page waits.
struct RunPolls {
    std::uint64_t pageWait = 0;
    long long steps = 0;
    std::uint64_t pollAfter(long long step) const { return pageWait + 1 + step; }
};
RunPolls runPolls(int run) {
    Walk walk;
    EXPECT_EQ(walk.run(), 0);
    const auto& waits = walk.host.waitPolls;
    EXPECT_EQ(waits.size(), 11u);
    const std::uint64_t page = waits.at(run + 1), next = waits.at(run + 2);
    return {page, static_cast<long long>(next - page) - 2};
}

// The expected pace, worked out in floating point: frame k shows the surface after
// floor(k * rate / fps) steps, from round(100 * k / fps) hundredths of a second, until the first
// frame that reaches the run's end, which is held for 2 s.
struct ExpectedFrame {
    long long steps;
    int delay_cs;
};
std::vector<ExpectedFrame> expectedFrames(long long runSteps, long long rate, int fps) {
    std::vector<ExpectedFrame> frames;
    for (long long k = 0;; ++k) {
        const long long steps = std::min<long long>(
            static_cast<long long>(std::floor(static_cast<double>(k) * rate / fps)), runSteps);
        const auto at = [fps](long long j) { return std::llround(100.0 * j / fps); };
        if (!frames.empty() && frames.back().steps == steps)
            frames.back().delay_cs += static_cast<int>(at(k + 1) - at(k));
        else
            frames.push_back({steps, static_cast<int>(at(k + 1) - at(k))});
        if (steps == runSteps) {
            frames.back().delay_cs = 200;
            return frames;
        }
    }
}

struct Case {
    int run, scale;
    long long rate;
    int fps;
};
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return "run" + std::to_string(c.run) + "_scale" + std::to_string(c.scale) + "_rate" +
           std::to_string(c.rate) + "_fps" + std::to_string(c.fps);
}
// Without it GoogleTest prints a case as its bytes, padding and all, into the test's listing.
void PrintTo(const Case& c, std::ostream* out) {
    *out << caseName({c, 0});
}

class RecordedRun : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(RecordedRun, EveryFrameIsTheSurfaceAfterItsStepsAndTheBytesRepeat) {
    const Case c = GetParam();
    const fs::path dir =
        freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "record", caseName({c, 0}));
    const fs::path file = dir / "run.gif", again = dir / "again.gif";
    const Recording recording{c.run, file.string(), c.scale, c.rate, c.fps};
    ASSERT_EQ(recordRun(recording), "");
    Recording second = recording;
    second.path = again.string();
    ASSERT_EQ(recordRun(second), "");
    EXPECT_EQ(bytesOf(file), bytesOf(again)) << "two recordings differ";

    const RunPolls polls = runPolls(c.run);
    ASSERT_GT(polls.steps, 0);
    const std::vector<ExpectedFrame> expected = expectedFrames(polls.steps, c.rate, c.fps);
    const DecodedGif gif = decodeGif(file.string());
    ASSERT_EQ(gif.error, "");
    EXPECT_EQ(gif.width, 640 * c.scale);
    EXPECT_EQ(gif.height, 480 * c.scale);
    EXPECT_TRUE(gif.loopsForever);
    ASSERT_EQ(gif.frames.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(gif.frames[i].delay_cs, expected[i].delay_cs) << "frame " << i;
        ASSERT_EQ(gif.frames[i].disposal, DISPOSE_DO_NOT) << "frame " << i;
    }

    // Every later frame against the surface at its poll, in one walk.
    GifCanvas canvas(gif.width, gif.height);
    canvas.draw(gif.frames[0]);
    const GifCanvas first = canvas;
    std::size_t next = 1, wrong = 0;
    std::unique_ptr<Surface> afterFirstStep = std::make_unique<Surface>();
    struct {
        DisplayMode mode{};
        Viewport viewport{};
        WorldWindow worldWindow{};
    } firstStepDisplay;
    Walk walk;
    walk.host.onPoll = [&](DisplayServices& ds) {
        if (walk.host.pollCount == polls.pollAfter(1)) {
            *afterFirstStep = ds.surface;
            firstStepDisplay.mode = ds.mode;
            firstStepDisplay.viewport = ds.viewport;
            firstStepDisplay.worldWindow = ds.worldWindow;
        }
        while (next < expected.size() &&
               walk.host.pollCount == polls.pollAfter(expected[next].steps)) {
            canvas.draw(gif.frames[next]);
            if (canvas.differencesFrom(ds.surface, c.scale) != 0 && wrong++ < 5)
                ADD_FAILURE() << "frame " << next << " (" << expected[next].steps
                              << " steps) is not the surface";
            ++next;
        }
    };
    ASSERT_EQ(walk.run(), 0);
    EXPECT_EQ(next, expected.size());
    EXPECT_EQ(wrong, 0u);

    // The first frame: the cleared viewport with the starting rings, the picture the first
    // step draws its discs on. Read back to surface pixels, it has only the background and the
    // three ring colours in the viewport, fewer lit than after the step, and drawing the first
    // step's discs on it as the run loop does (outline, then fill, body by body) gives the surface
    // at the first step's poll.
    std::vector<int> rowFor(350, -1);
    for (int row = gif.height - 1; row >= 0; --row)
        rowFor[((2 * row + 1) * 350) / (2 * gif.height)] = row;
    HeadlessHost modelHost;
    auto model = std::make_unique<DisplayServices>(modelHost);
    for (int y = 0; y < 350; ++y)
        for (int x = 0; x < 640; ++x)
            model->surface[y * 640 + x] =
                first.pixels[static_cast<std::size_t>(rowFor[y]) * first.width + x * c.scale];
    int ringPixels = 0;
    for (int y = 17; y <= 330; ++y)
        for (int x = 180; x <= 595; ++x) {
            const int colour = model->surface[y * 640 + x];
            ASSERT_TRUE(colour == 0 || colour == 12 || colour == 15 || colour == 9)
                << colour << " at " << x << "," << y;
            ringPixels += colour != 0;
        }
    EXPECT_GT(ringPixels, 20);
    // Outlines only: fewer lit pixels than the filled discs after the first step.
    int discPixels = 0;
    for (int y = 17; y <= 330; ++y)
        for (int x = 180; x <= 595; ++x)
            discPixels += (*afterFirstStep)[y * 640 + x] != 0;
    EXPECT_LT(ringPixels, discPixels);
    const SequenceRecord& record = sequenceCatalogue()[static_cast<std::size_t>(c.run - 1)];
    Dynamics d{};
    d.state = record.initialState;
    d.masses = massesInForce(c.run);
    d.stepSize = record.stepSize;
    rk4Step(d);
    model->mode = firstStepDisplay.mode;
    model->viewport = firstStepDisplay.viewport;
    model->worldWindow = firstStepDisplay.worldWindow;
    const int colours[3] = {12, 15, 9};
    for (int body = 0; body < 3; ++body) {
        const auto x = static_cast<float>(d.state[body]);
        const auto y = static_cast<float>(d.state[3 + body]);
        drawCircle(*model, x, y, 0.012f, colours[body]);
        floodFill(*model, x, y, colours[body], colours[body]);
    }
    EXPECT_TRUE(model->surface == *afterFirstStep)
        << "the first frame with the first step's discs is not the surface after it";

    // A few frames after the first against a walk stopped at that very poll.
    std::set<std::size_t> sample = {1, expected.size() / 2, expected.size() - 2};
    sample.erase(0);
    for (const std::size_t i : sample) {
        SCOPED_TRACE("frame " + std::to_string(i));
        GifCanvas upTo(gif.width, gif.height);
        for (std::size_t j = 0; j <= i; ++j)
            upTo.draw(gif.frames[j]);
        Walk stopped;
        stopped.host.captureAtPoll = polls.pollAfter(expected[i].steps);
        stopped.host.onPoll = [&](DisplayServices& ds) {
            if (stopped.host.captured)
                endProgram(ds);
        };
        stopped.run();
        ASSERT_TRUE(stopped.host.captured);
        EXPECT_EQ(upTo.differencesFrom(*stopped.host.captured, c.scale), 0);
    }

    // The last frame is the picture --render draws of the run at the same scale.
    const fs::path png = dir / "run.png";
    ASSERT_EQ(renderScreen("run" + std::to_string(c.run), png.string(), c.scale), "");
    IndexedImage image;
    ASSERT_EQ(readIndexedPng(png.string(), image), "");
    ASSERT_EQ(image.pixels.size(), canvas.pixels.size());
    EXPECT_TRUE(image.pixels == canvas.pixels) << "the last frame is not the rendered run";
}

INSTANTIATE_TEST_SUITE_P(Runs, RecordedRun,
                         ::testing::Values(Case{1, 1, 2000, 25}, Case{4, 2, 2000, 25},
                                           Case{8, 1, 2000, 25}, Case{3, 1, 3001, 30},
                                           Case{6, 3, 1000000, 7}),
                         caseName);

TEST(FramePace, FollowsTheRateAndTheFramesASecondInWholeNumbers) {
    struct PaceCase {
        long long rate;
        int fps;
        long long runSteps;
    };
    for (const PaceCase p :
         {PaceCase{2000, 25, 17001}, PaceCase{3001, 30, 997}, PaceCase{7, 50, 40},
          PaceCase{10000000, 50, 40000}, PaceCase{1, 1, 3}}) {
        SCOPED_TRACE(std::to_string(p.rate) + "/" + std::to_string(p.fps));
        const FramePace pace{p.rate, p.fps, p.runSteps};
        const std::vector<ExpectedFrame> expected = expectedFrames(p.runSteps, p.rate, p.fps);
        // The frames the recording shows: the distinct step counts up to the last frame.
        std::vector<long long> shown;
        for (long long k = 0; k <= pace.lastFrame(); ++k) {
            EXPECT_EQ(pace.shownAt_cs(k), std::llround(100.0 * k / p.fps)) << k;
            if (shown.empty() || shown.back() != pace.stepsAt(k))
                shown.push_back(pace.stepsAt(k));
        }
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], expected[i].steps) << i;
        EXPECT_EQ(pace.stepsAt(pace.lastFrame()), p.runSteps);
        EXPECT_LT(pace.stepsAt(pace.lastFrame() - 1), p.runSteps);
    }
}

TEST(RecordCommand, ReadsTheRunAndThePaceWithTheirDefaults) {
    struct Parsed {
        std::vector<const char*> args;
        int run, scale;
        long long rate;
        int fps;
        const char* output;
    };
    const Parsed cases[] = {
        {{"threebody", "--record", "run8", "-o", "x.gif"}, 8, 1, 2000, 25, "x.gif"},
        {{"threebody", "--record", "run1", "-o", "-", "--scale", "4", "--rate", "10000000", "--fps",
          "50"},
         1,
         4,
         10000000,
         50,
         "-"},
        {{"threebody", "--fps", "1", "--rate", "1", "--record", "run5", "--output", "y"},
         5,
         1,
         1,
         1,
         "y"},
    };
    for (const Parsed& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const Parse r(static_cast<int>(c.args.size()), c.args.data());
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.commandLine.mode, RunMode::record);
        EXPECT_EQ(r.commandLine.recordRun, c.run);
        EXPECT_EQ(r.commandLine.scale, c.scale);
        EXPECT_EQ(r.commandLine.rate, c.rate);
        EXPECT_EQ(r.commandLine.fps, c.fps);
        EXPECT_EQ(r.commandLine.outputPath, c.output);
    }
    const char* all[] = {"threebody", "--render", "all", "-o", "dir"};
    const Parse r(5, all);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.commandLine.mode, RunMode::render);
    EXPECT_EQ(r.commandLine.renderScreen, "all");
}

TEST(RecordCommand, BadRequestsAreOneLineAndStatusTwoAndWriteNothing) {
    const fs::path dir =
        freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "record", "bad-requests");
    const std::string out = " -o " + shellQuoted(dir / "x.gif");
    struct BadCase {
        std::string args, says;
    };
    const BadCase cases[] = {
        {"--record run1 --scale 0" + out, "--scale: '0' is not a whole number from 1 to"},
        {"--record run1 --scale 5" + out, "--scale: '5' is not a whole number from 1 to 4"},
        {"--record run1 --rate 0" + out, "--rate: '0' is not a whole number from 1 to 10,000,000"},
        {"--record run1 --rate 10000001" + out, "--rate: '10000001' is not a whole number"},
        {"--record run1 --rate max" + out, "--rate: 'max' is for the window only"},
        {"--record run1 --fps 0" + out, "--fps: '0' is not a whole number from 1 to 50"},
        {"--record run1 --fps 51" + out, "--fps: '51' is not a whole number from 1 to 50"},
        {"--record title" + out, "--record: 'title' is not a run; the runs are run1..run8"},
        {"--record run0" + out, "--record: 'run0' is not a run; the runs are run1..run8"},
        {"--record run1 -o " + shellQuoted(dir / "x.png"), "--record writes a GIF; '"},
        {"--record run1 -o " + shellQuoted(dir / "X.PNG"), "' names a PNG file"},
        {"--record page3" + out, "--record: 'page3' is not a run"},
        {"--record run9" + out, "--record: 'run9' is not a run"},
        {"--record run1", "--record requires --output"},
        {"--fps 25" + out, "--fps requires --record"},
        {"--record run1 --render run1" + out, "excludes --record"},
        {"--record run1 --scaling sharp" + out, "--scaling excludes --record"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args);
        const ProcessResult r = runCommand(std::string(THREEBODY_EXE) + " " + c.args, dir.string());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("threebody: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\nTry 'threebody --help' for usage.\n"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{});
}

// Every kind of output that cannot be written, for a recording and for every screen at once:
// one line, status 1, and nothing left behind.
TEST(RecordCommand, UnwritableOutputsFailWithOneLineAndLeaveNothing) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "record", "unwritable");
    std::ofstream(dir / "file") << "kept";
    struct Output {
        const char* name;
        fs::path path;
        const char* reason;
    };
    std::vector<Output> outputs = {
        {"a missing folder", dir / "missing" / "x", "No such file or directory"},
        {"a path through a file", dir / "file" / "x", "Not a directory"},
    };
    bool small = false;
    if (runningAsRoot("mounting a small tmpfs")) {
        fs::create_directories(dir / "small");
        ASSERT_EQ(mount("tmpfs", (dir / "small").c_str(), "tmpfs", 0, "size=16k"), 0)
            << std::strerror(errno);
        small = true;
        outputs.push_back({"a full disk", dir / "small" / "x", "No space left on device"});
    }
    for (const Output& o : outputs) {
        SCOPED_TRACE(o.name);
        for (const std::string& args :
             {std::string("--record run1 -o ") + shellQuoted(fs::path(o.path.string() + ".gif")),
              "--render all -o " + shellQuoted(o.path.parent_path()) + " --scale 2"}) {
            SCOPED_TRACE(args);
            const ProcessResult r =
                runCommand(std::string(THREEBODY_EXE) + " " + args, dir.string());
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.rfind("threebody: cannot write", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(o.reason), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
    std::vector<std::string> want = {"file"};
    if (small) {
        // The screens written before the disk filled are whole pictures; no temporary is left.
        for (const std::string& name : namesIn(dir / "small")) {
            SCOPED_TRACE(name);
            EXPECT_NE(name.front(), '.');
            IndexedImage image;
            EXPECT_EQ(readIndexedPng((dir / "small" / name).string(), image), "");
        }
        umount2((dir / "small").c_str(), MNT_DETACH);
        want.push_back("small");
    }
    EXPECT_EQ(namesIn(dir), want);
    EXPECT_EQ(bytesOf(dir / "file"), "kept");
}

TEST(RecordCommand, DevicesAndFifosAreWrittenInPlaceAndTheDashIsStandardOutput) {
    const fs::path dir = freshFolder(fs::path(THREEBODY_TEST_OUTPUT_DIR) / "record", "in-place");
    const std::string exe = THREEBODY_EXE;
    const fs::path file = dir / "run3.gif";
    ASSERT_EQ(runCommand(exe + " --record run3 -o " + shellQuoted(file), dir.string()).status, 0);
    const std::string bytes = bytesOf(file);
    ASSERT_GT(bytes.size(), 1000u);

    const ProcessResult piped = runCommand(exe + " --record run3 -o -", dir.string());
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(piped.out == bytes) << "standard output differs from the file";

    // The reading end is open before the program starts, and the recording fits in the
    // pipe's buffer: the program never waits, and a FIFO wrongly replaced shows as nothing
    // received rather than a hang.
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_LT(bytes.size(), 60000u);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ProcessResult throughFifo =
        runCommand(exe + " --record run3 -o " + shellQuoted(fifo), dir.string());
    EXPECT_EQ(throughFifo.status, 0) << throughFifo.err;
    std::string received(70000, '\0');
    const ssize_t n = read(reader, received.data(), received.size());
    close(reader);
    received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_TRUE(received == bytes) << received.size() << " bytes through the FIFO";
    EXPECT_TRUE(fs::is_fifo(fifo));

    if (!runningAsRoot("making character devices"))
        return;
    // Copies of the null and full devices, made here.
    const fs::path null = dir / "null", full = dir / "full";
    ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    for (const char* args : {"--record run3 -o ", "--render run3 -o "}) {
        SCOPED_TRACE(args);
        const ProcessResult toNull = runCommand(exe + " " + args + shellQuoted(null), dir.string());
        EXPECT_EQ(toNull.status, 0) << toNull.err;
        const ProcessResult toFull = runCommand(exe + " " + args + shellQuoted(full), dir.string());
        EXPECT_EQ(toFull.status, 1);
        EXPECT_EQ(toFull.err,
                  "threebody: cannot write " + shellQuoted(full) + ": No space left on device\n");
        EXPECT_TRUE(fs::is_character_file(null));
        EXPECT_TRUE(fs::is_character_file(full));
    }
}
