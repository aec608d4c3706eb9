// The voices: louder as a body's acceleration grows, panned by its x, the same samples every
// time; and a click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "describe/sound.h"

namespace threebody {
namespace {

constexpr int rate = 8000;

// The root-mean-square of one channel over a block.
double rms(const std::vector<float>& s, int channel) {
    double sum = 0;
    for (std::size_t n = static_cast<std::size_t>(channel); n < s.size(); n += 2)
        sum += static_cast<double>(s[n]) * s[n];
    return std::sqrt(sum / static_cast<double>(s.size() / 2));
}

std::vector<float> block(const VoiceTargets& t, std::size_t frames = 4000) {
    SoundMixer mixer(rate);
    mixer.reset(t);
    std::vector<float> out(2 * frames);
    mixer.render(t, out.data(), frames);
    return out;
}

TEST(Sound, LoudnessFollowsAcceleration) {
    const SoundScene scene{{0.5, 0.5, 0.5}, -1, 1};
    // Body 3 far; bodies 1 and 2 apart, then close.
    const StateVector apart = {-0.5, 0.5, 0, 0, 0, 0.9, 0, 0, 0, 0, 0, 0};
    const StateVector close = {-0.05, 0.05, 0, 0, 0, 0.9, 0, 0, 0, 0, 0, 0};
    const VoiceTargets a = voiceTargets(apart, scene);
    const VoiceTargets c = voiceTargets(close, scene);
    EXPECT_GT(c.gain[0], a.gain[0] + 0.3f);
    EXPECT_GT(c.gain[1], a.gain[1] + 0.3f);
    EXPECT_NEAR(c.gain[2], a.gain[2], 0.05f);
    for (const float g : {a.gain[0], a.gain[2], c.gain[0]}) {
        EXPECT_GE(g, static_cast<float>(soundLevel::floor));
        EXPECT_LE(g, 1.0f);
    }
}

TEST(Sound, PanFollowsX) {
    const SoundScene scene{{0.5, 0.5, 0.5}, -1.5, 1.5};
    const StateVector s = {-1.5, 0, 1.5, 0.5, -0.5, 0, 0, 0, 0, 0, 0, 0};
    const VoiceTargets t = voiceTargets(s, scene);
    EXPECT_FLOAT_EQ(t.pan[0], -1.0f);
    EXPECT_FLOAT_EQ(t.pan[1], 0.0f);
    EXPECT_FLOAT_EQ(t.pan[2], 1.0f);
    // Body 1 alone on the left is heard on the left only.
    VoiceTargets one{};
    one.gain = {1, 0, 0};
    one.pan = {-1, 0, 0};
    const std::vector<float> left = block(one);
    EXPECT_GT(rms(left, 0), 0.1);
    EXPECT_LT(rms(left, 1), 1e-6);
    one.pan[0] = 1;
    const std::vector<float> right = block(one);
    EXPECT_LT(rms(right, 0), 1e-6);
    EXPECT_NEAR(rms(right, 1), rms(left, 0), 1e-6);
}

TEST(Sound, TheSameSamplesEveryTime) {
    VoiceTargets t{};
    t.gain = {0.3f, 0.6f, 0.9f};
    t.pan = {-0.5f, 0.1f, 0.7f};
    EXPECT_EQ(block(t), block(t));
}

TEST(Sound, AClickIsShortAndSoft) {
    VoiceTargets silent{};
    SoundMixer mixer(rate);
    mixer.reset(silent);
    mixer.click();
    std::vector<float> out(2 * 400);
    mixer.render(silent, out.data(), 400);
    const auto clickFrames = static_cast<std::size_t>(SoundMixer::click_s * rate);
    float peak = 0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        if (n / 2 >= clickFrames) {
            EXPECT_EQ(out[n], 0.0f);
        }
        peak = std::max(peak, std::fabs(out[n]));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, soundLevel::click);
}

}  // namespace
}  // namespace threebody
