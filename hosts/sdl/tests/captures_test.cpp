// The window's recordings, driven with made-up times so that a pause of minutes takes none,
// and read back by giflib's own decoder.

#include "captures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <numeric>

#include "support/gif_frames.h"
#include "support/scratch.h"

namespace threebody {
namespace {

using testing_support::DecodedGif;
using testing_support::decodeGif;
using testing_support::GifCanvas;
using testing_support::ScratchDir;
using namespace std::chrono_literals;

// A surface of its own for each number: the whole surface changes from one to the next, and
// the number's bits stand in the top row, so no two of the first thousand are alike.
void drawNumbered(Surface& s, int n) {
    s.fill(static_cast<std::uint8_t>(1 + n % 14));
    for (int bit = 0; bit < 10; ++bit)
        s[static_cast<std::size_t>(bit)] = (n >> bit) & 1 ? 15 : 0;
}

// Runs the workers to the end and reads the one recording they left in the folder.
DecodedGif finishedRecording(Captures& captures, Captures::Clock::time_point stop,
                             const ScratchDir& dir) {
    captures.finish(stop);
    std::vector<std::filesystem::path> gifs;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        gifs.push_back(entry.path());
    if (gifs.size() != 1 || gifs[0].extension() != ".gif") {
        DecodedGif none;
        none.error = "the folder does not hold exactly one .gif";
        return none;
    }
    return decodeGif(gifs[0].string());
}

TEST(Captures, APauseLongerThanTheLongestGifDelayIsSplitAndTheDelaysAddUp) {
    ScratchDir dir("captures-pause");
    Captures captures(dir.path().string(), dir.path().string(), [] {});
    const auto t0 = Captures::Clock::time_point{} + 1000s;
    Surface a{}, b{};
    drawNumbered(a, 1);
    drawNumbered(b, 2);
    captures.startRecording(a, t0, 0);
    // A paused window goes on handing over the same picture 25 times a second.
    for (int i = 1; i <= 50; ++i)
        captures.sample(b, t0 + i * Captures::sampleInterval);
    // Eleven minutes and forty seconds on one picture: 70,000 hundredths, more than 65,535.
    const DecodedGif gif = finishedRecording(captures, t0 + 40ms + 699960ms, dir);
    ASSERT_EQ(gif.error, "");
    ASSERT_EQ(gif.frames.size(), 3u);
    EXPECT_EQ(gif.frames[0].delay_cs, 4);
    EXPECT_EQ(gif.frames[1].delay_cs, 65535);
    EXPECT_EQ(gif.frames[2].delay_cs, 70000 - 4 - 65535);
    GifCanvas canvas(gif.width, gif.height);
    canvas.draw(gif.frames[0]);
    EXPECT_EQ(canvas.differencesFrom(a, 1), 0);
    canvas.draw(gif.frames[1]);
    canvas.draw(gif.frames[2]);
    EXPECT_EQ(canvas.differencesFrom(b, 1), 0);
}

// Samples handed over far faster than 25 a second: a copy of a surface takes microseconds
// and encoding a frame that changes everywhere takes milliseconds, so the eight waiting places
// fill and samples are left out. What is written must still be true to its times: each frame
// is a sample as it was handed over, shown from that sample's time until the next frame's.
TEST(Captures, AnEncoderThatFallsBehindLeavesSamplesOutAndKeepsTheirTime) {
    ScratchDir dir("captures-behind");
    Captures captures(dir.path().string(), dir.path().string(), [] {});
    const auto t0 = Captures::Clock::time_point{} + 1000s;
    constexpr int samples = 600;
    Surface s{};
    drawNumbered(s, 0);
    captures.startRecording(s, t0, 0);
    for (int i = 1; i < samples; ++i) {
        drawNumbered(s, i);
        captures.sample(s, t0 + i * Captures::sampleInterval);
    }
    const DecodedGif gif =
        finishedRecording(captures, t0 + samples * Captures::sampleInterval, dir);
    ASSERT_EQ(gif.error, "");
    EXPECT_GT(captures.samplesDropped(), 0);
    EXPECT_EQ(static_cast<long long>(gif.frames.size()) + captures.samplesDropped(), samples);

    GifCanvas canvas(gif.width, gif.height);
    int shownFrom_cs = 0;
    for (std::size_t f = 0; f < gif.frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const int delay = gif.frames[f].delay_cs;
        // Samples are 4/100 s apart, so a frame lasts whole samples.
        ASSERT_TRUE(delay > 0 && delay % 4 == 0) << delay;
        canvas.draw(gif.frames[f]);
        drawNumbered(s, shownFrom_cs / 4);
        ASSERT_EQ(canvas.differencesFrom(s, 1), 0);
        shownFrom_cs += delay;
    }
    EXPECT_EQ(shownFrom_cs, samples * 4);
}

// The screen shown at the stop ends the recording, whether a sample took it or not: a change
// after the last sample is a frame at the next sample's time, shown for one sample.
TEST(Captures, ARecordingEndsOnTheScreenShownAtTheStop) {
    struct Case {
        const char* what;
        int handed;      // samples 0, 1, ... handed over 4/100 s apart, each its own screen
        int stopScreen;  // the screen shown at the stop
        std::chrono::milliseconds stop;
        int lastDelay_cs;
        int total_cs;
    };
    const Case cases[] = {
        {"the screen of the last sample", 2, 1, 60ms, 2, 6},
        {"a change after the sample of this moment", 2, 700, 60ms, 4, 12},
        {"a change with a sample due", 1, 700, 50ms, 4, 8},
        {"a change while the encoder is behind", 600, 700, 599 * 40ms + 20ms, 4, 601 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("captures-stop");
        Captures captures(dir.path().string(), dir.path().string(), [] {});
        const auto t0 = Captures::Clock::time_point{} + 1000s;
        Surface s{};
        drawNumbered(s, 0);
        captures.startRecording(s, t0, 0);
        for (int i = 1; i < c.handed; ++i) {
            drawNumbered(s, i);
            captures.sample(s, t0 + i * Captures::sampleInterval);
        }
        if (c.handed > 100) {
            EXPECT_GT(captures.samplesDropped(), 0) << "the eight waiting places filled";
        }
        drawNumbered(s, c.stopScreen);
        captures.stopRecording(s, t0 + c.stop);
        const DecodedGif gif = finishedRecording(captures, t0 + c.stop, dir);
        ASSERT_EQ(gif.error, "");
        ASSERT_FALSE(gif.frames.empty());
        GifCanvas canvas(gif.width, gif.height);
        int total_cs = 0;
        for (const auto& frame : gif.frames) {
            canvas.draw(frame);
            total_cs += frame.delay_cs;
        }
        EXPECT_EQ(canvas.differencesFrom(s, 1), 0) << "the last frame is the screen stopped on";
        EXPECT_EQ(gif.frames.back().delay_cs, c.lastDelay_cs);
        EXPECT_EQ(total_cs, c.total_cs);
    }
}

// Where an Alt+S picture goes, and what the title then says, for a pictures folder that is
// there, one that is missing, one that cannot be made, and no folder that can be written.
TEST(Captures, APictureGoesToThePicturesFolderMadeIfMissingElseHomeAndTheTitleSaysWhere) {
    struct Case {
        const char* name;
        const char* pictures;  // below the scratch folder, as is home
        const char* home;
        const char* placedIn;  // where the picture is, or nullptr for nowhere
        bool failed;
        const char* title;  // with PICTURES and HOME for the scratch paths
    };
    const Case cases[] = {
        {"there", "Pictures", "home", "Pictures", false, "saved threebody-19700101-000000.png"},
        {"missing", "deep/er/Pictures", "home", "deep/er/Pictures", false,
         "saved threebody-19700101-000000.png"},
        {"under a file", "a-file/Pictures", "home", "home", true,
         "saved threebody-19700101-000000.png in HOME (cannot make PICTURES: Not a directory)"},
        {"nowhere", "a-file/Pictures", "a-file/home", nullptr, true,
         "could not save in HOME: Not a directory (cannot make PICTURES: Not a directory)"},
    };
    // Folders are made 0777 under the process's mask.
    const mode_t mask = umask(027);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir("captures-folder");
        std::filesystem::create_directory(dir / "home");
        if (std::string(c.name) == "there")
            std::filesystem::create_directory(dir / "Pictures");
        std::ofstream(dir / "a-file") << "not a folder\n";
        const std::string pictures = dir / c.pictures;
        const std::string home = dir / c.home;
        std::vector<CaptureNews> news;
        {
            Captures captures(pictures, home, [] {});
            Surface s{};
            drawNumbered(s, 3);
            setenv("TZ", "UTC", 1);
            captures.savePicture(s, 0);
            captures.finish(Captures::Clock::now());
            news = captures.takeNews();
        }
        ASSERT_EQ(news.size(), 1u);
        std::string title = c.title;
        for (const auto& [word, path] :
             {std::pair{std::string("PICTURES"), pictures}, std::pair{std::string("HOME"), home}}) {
            if (const auto at = title.find(word); at != std::string::npos)
                title.replace(at, word.size(), path);
        }
        EXPECT_EQ(news[0].text, title);
        EXPECT_EQ(news[0].failed, c.failed);
        if (c.placedIn != nullptr) {
            EXPECT_EQ(dir.entries(c.placedIn),
                      std::set<std::string>{"threebody-19700101-000000.png"});
        }
        if (std::string(c.name) == "missing") {
            for (const char* made : {"deep", "deep/er", "deep/er/Pictures"}) {
                struct stat st {};
                ASSERT_EQ(stat((dir / made).c_str(), &st), 0) << made;
                EXPECT_EQ(st.st_mode & 07777, 0750u) << made;
            }
        }
        if (std::string(c.name) != "there" && std::string(c.name) != "missing") {
            EXPECT_FALSE(std::filesystem::exists(pictures));
        }
    }
    umask(mask);
}

}  // namespace
}  // namespace threebody
