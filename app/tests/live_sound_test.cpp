// The live sound is the sound track: a run followed step by step as the window's program
// thread follows it (LiveRun into a SoundFeed) and drained in callback-sized blocks as SDL's
// audio thread drains it gives the samples that --sound-track writes for the same run.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/describe.h"
#include "app/walk.h"
#include "interactive/live_run.h"

using namespace threebody;

namespace {

// libsndfile's own conversion of a float sample to 16 bits, clipped.
int pcm16(float v) {
    const double scaled = std::lrint(static_cast<double>(v) * 0x7FFF);
    return static_cast<int>(std::clamp(scaled, -32768.0, 32767.0));
}

std::vector<short> wavSamples(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr)
        return {};
    std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_short(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

std::vector<float> liveSound(int run, long long rate, std::size_t callbackFrames) {
    DemonstrationWalk walk{DemonstrationOptions{}};
    auto live = std::make_unique<LiveRun>();
    auto feed = std::make_unique<SoundFeed>();
    std::vector<float> heard;
    std::vector<float> block(2 * callbackFrames);
    const auto drain = [&](std::size_t frames) {
        feed->render(block.data(), frames);
        heard.insert(heard.end(), block.begin(), block.begin() + 2 * static_cast<long>(frames));
    };
    walk.atRunStart = [&](int k, const Whereabouts& where, DisplayServices& ds) {
        if (k != run)
            return;
        live->begin(where, ds.worldWindow);
        feed->put(live->soundStart());
    };
    walk.atRunStep = [&](int k, long long, DisplayServices&) {
        if (k != run)
            return;
        const bool clicked = !live->afterStep(walk.where(), true).empty();
        feed->put(live->soundStep(walk.where(), rate, clicked));
        // The callback comes once a block is there and the sound is under way.
        while (feed->waiting() >= callbackFrames + SoundFeed::primeFrames)
            drain(callbackFrames);
    };
    walk.afterRun = [&](int k, DisplayServices& ds) {
        if (k != run)
            return;
        while (feed->waiting() > 0)
            drain(std::min<std::size_t>(callbackFrames, feed->waiting()));
        walk.stop(ds);
    };
    EXPECT_EQ(walk.walk(), "");
    return heard;
}

}  // namespace

TEST(LiveSound, IsTheSoundTracksSamplesForTheSameRun) {
    const std::filesystem::path dir =
        std::filesystem::path(THREEBODY_TEST_OUTPUT_DIR) / "live_sound";
    std::filesystem::create_directories(dir);
    for (const int run : {5, 1}) {
        const std::string path = (dir / ("run" + std::to_string(run) + ".wav")).string();
        ASSERT_EQ(writeSoundTrack(run, path, 2000, DemonstrationOptions{}), "");
        const std::vector<short> track = wavSamples(path);
        ASSERT_FALSE(track.empty()) << path;
        const std::vector<float> live = liveSound(run, 2000, 1024);
        ASSERT_EQ(live.size(), track.size()) << "run " << run;
        std::size_t loud = 0;
        for (std::size_t i = 0; i < live.size(); ++i) {
            ASSERT_NEAR(pcm16(live[i]), track[i], 1) << "run " << run << ", sample " << i;
            loud += std::abs(track[i]) > 1000 ? 1 : 0;
        }
        EXPECT_GT(loud, track.size() / 10) << "the run is heard, not silence";
    }
}
