#pragma once

// The sound of a run: each body a steady tone of its own pitch, the three a major chord,
// louder as the body's acceleration grows (a close pass swells) and panned by its x in the
// picture; each event a soft click. Plain arithmetic on samples, allocating nothing, so that
// an audio callback can run it as well as the offline sound track.

#include <array>
#include <cstddef>

#include "dynamics/dynamics.h"

namespace threebody {

// The chord: A3, C#4 and E4 in just intonation, 4 : 5 : 6, for bodies 1, 2 and 3.
inline constexpr std::array<double, 3> bodyPitch_Hz = {220.0, 275.0, 330.0};

// What the voices are heading for after a step: each body's loudness (0 to 1) and its place
// from the left of the picture (-1) to the right (+1).
struct VoiceTargets {
    std::array<float, 3> gain{};
    std::array<float, 3> pan{};
};

// What the sound hears of a run: its masses and the picture's left and right edges and
// half-width in world units.
struct SoundScene {
    Masses masses{};
    double left = -1, right = 1;
};

namespace soundLevel {
// A body far from the others still sounds, at this fraction of the full loudness, so that
// the chord is always there to follow.
inline constexpr double floor = 0.2;
// The acceleration that takes a voice halfway from the floor to full: that of a body at the
// close-pass distance from the whole mass, so a close pass swells to nearly full.
inline constexpr double halfAtClosePass = 0.15;
// The loudest a voice gets, and a click: three voices and a click stay inside full scale.
inline constexpr float voice = 0.22f;
inline constexpr float click = 0.15f;
}  // namespace soundLevel

// The voices' targets for a state: the loudness from each body's acceleration, the pan from
// its x.
VoiceTargets voiceTargets(const StateVector& state, const SoundScene& scene);

class SoundMixer {
  public:
    static constexpr int channels = 2;
    // A click lasts this long, decaying.
    static constexpr double click_s = 0.006;
    static constexpr double clickPitch_Hz = 1760.0;

    explicit SoundMixer(int sampleRate);
    // Silent, every voice at its start; the next render starts from targets.
    void reset(const VoiceTargets& targets);
    // A click begins at the next sample rendered.
    void click();
    // frames frames of interleaved left, right samples, each voice moving in a straight line
    // from the targets of the last render to these.
    void render(const VoiceTargets& targets, float* out, std::size_t frames);
    // Frames from to from + count of such a render of total frames, the same samples however
    // a render is cut, so that an audio callback that takes a step's frames in pieces plays
    // what the whole render would; the targets are reached with the render's last frame.
    void renderPart(const VoiceTargets& targets, float* out, std::size_t from, std::size_t count,
                    std::size_t total);
    int sampleRate() const { return sampleRate_; }

  private:
    int sampleRate_;
    std::array<double, 3> phase_{};
    std::array<double, 3> step_{};
    VoiceTargets current_{};
    long long clickAt_ = -1;  // samples into the click, -1 for none
};

}  // namespace threebody
