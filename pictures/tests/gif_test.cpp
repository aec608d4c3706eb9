// Animated GIFs: what giflib's own decoder reads back from a recording of made-up frames.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "pictures/gif_writer.h"
#include "support/files.h"
#include "support/gif_frames.h"
#include "support/scratch.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

class GifFiles : public ::testing::Test {
  protected:
    std::set<std::string> entries() const { return scratch.entries(); }
    ScratchDir scratch{"gif-test"};
    const std::string folder = scratch.path().string();
};

// Every colour in every position class; then frames that change a block, nothing, and one
// pixel at the far corner, so a misplaced rectangle or a wrong row shows.
struct Frames {
    std::unique_ptr<Surface> surfaces[4];
    Frames() {
        for (auto& s : surfaces)
            s = std::make_unique<Surface>();
        for (int y = 0; y < surfaceHeight; ++y)
            for (int x = 0; x < surfaceWidth; ++x)
                (*surfaces[0])[y * surfaceWidth + x] =
                    static_cast<std::uint8_t>((x * 7 + y * 3 + x / 16) % 16);
        *surfaces[1] = *surfaces[0];
        for (int y = 100; y <= 140; ++y)
            for (int x = 200; x <= 260; ++x)
                (*surfaces[1])[y * surfaceWidth + x] = static_cast<std::uint8_t>((x + y) % 3);
        *surfaces[2] = *surfaces[1];
        *surfaces[3] = *surfaces[2];
        (*surfaces[3])[surfaceHeight * surfaceWidth - 1] ^= 1;
    }
};

}  // namespace

TEST_F(GifFiles, FramesComeBackAsDrawnWithTheirDelaysAndTheLoop) {
    const Frames frames;
    const int delays[4] = {4, 3, 7, 200};
    for (const int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const std::string path = folder + "/frames.gif";
        GifRecording gif;
        ASSERT_EQ(gif.begin(path, scale), "");
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(gif.addFrame(*frames.surfaces[i], delays[i]), "");
        ASSERT_EQ(gif.finish(), "");
        EXPECT_EQ(entries(), std::set<std::string>{"frames.gif"});
        EXPECT_EQ(bytesOf(path).substr(0, 6), "GIF89a");

        const DecodedGif decoded = decodeGif(path);
        ASSERT_EQ(decoded.error, "");
        EXPECT_EQ(decoded.width, 640 * scale);
        EXPECT_EQ(decoded.height, 480 * scale);
        EXPECT_TRUE(decoded.loopsForever);
        ASSERT_GE(decoded.palette.size(), 16u);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(decoded.palette[i].r, palette[i].r);
            EXPECT_EQ(decoded.palette[i].g, palette[i].g);
            EXPECT_EQ(decoded.palette[i].b, palette[i].b);
        }
        ASSERT_EQ(decoded.frames.size(), 4u);
        GifCanvas canvas(decoded.width, decoded.height);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const GifFrame& f = decoded.frames[i];
            EXPECT_EQ(f.delay_cs, delays[i]);
            EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
            canvas.draw(f);
            EXPECT_EQ(canvas.differencesFrom(*frames.surfaces[i], scale), 0);
        }
        // The whole picture first, then only the rectangles that changed.
        EXPECT_EQ(decoded.frames[0].width, 640 * scale);
        EXPECT_EQ(decoded.frames[0].height, 480 * scale);
        EXPECT_EQ(decoded.frames[1].left, 200 * scale);
        EXPECT_EQ(decoded.frames[1].width, 61 * scale);
        EXPECT_LE(decoded.frames[1].height, (41 * 480 * scale) / 350 + 2);
        // A frame with no change is one surface pixel, left as it was.
        EXPECT_EQ(decoded.frames[2].width, scale);
        EXPECT_LE(decoded.frames[2].height, 2 * scale);
        EXPECT_EQ(decoded.frames[3].left + decoded.frames[3].width, 640 * scale);
        EXPECT_EQ(decoded.frames[3].top + decoded.frames[3].height, 480 * scale);
        EXPECT_EQ(decoded.frames[3].width, scale);
    }
}

TEST_F(GifFiles, TheSameFramesGiveTheSameBytes) {
    const Frames frames;
    std::string bytes[2];
    for (int round = 0; round < 2; ++round) {
        const std::string path = folder + "/r" + std::to_string(round) + ".gif";
        GifRecording gif;
        ASSERT_EQ(gif.begin(path, 2), "");
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(gif.addFrame(*frames.surfaces[i], 4), "");
        ASSERT_EQ(gif.finish(), "");
        bytes[round] = bytesOf(path);
    }
    EXPECT_GT(bytes[0].size(), 1000u);
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST_F(GifFiles, ARecordingNotFinishedOrNotPossibleLeavesNothing) {
    const Frames frames;
    {
        GifRecording gif;
        ASSERT_EQ(gif.begin(folder + "/dropped.gif", 1), "");
        ASSERT_EQ(gif.addFrame(*frames.surfaces[0], 4), "");
        // Destroyed unfinished: the temporary goes.
    }
    EXPECT_EQ(entries(), std::set<std::string>{});
    GifRecording gif;
    for (const int scale : {0, 5}) {
        const std::string problem = gif.begin(folder + "/x.gif", scale);
        EXPECT_EQ(problem, "cannot write '" + folder + "/x.gif': the scale must be 1 to 4");
    }
    const std::string missing = folder + "/no/such/x.gif";
    EXPECT_EQ(gif.begin(missing, 1), "cannot write '" + missing + "': No such file or directory");
    EXPECT_EQ(entries(), std::set<std::string>{});
}
