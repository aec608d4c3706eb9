/*
 * Turns a state into three loudness and pan targets, and those into stereo samples: a sine for
 * each body plus a decaying click. voiceTargets keeps nothing between calls, while SoundMixer
 * carries the phases, the targets last reached and the click's position from one render to the
 * next. The pieces of one render must therefore come in order, with the same targets and total, or
 * the tones and glides jump.
 */
#include "describe/sound.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace threebody {

namespace {

double massOf(const Masses& m, int b) {
    return b == 0 ? m.m1 : (b == 1 ? m.m2 : m.m3);
}

}  // namespace

VoiceTargets voiceTargets(const StateVector& s, const SoundScene& scene) {
    VoiceTargets t;
    // Either edge may come first; equal edges give half-width 1 here and pan 0 below.
    const double width = std::fabs(scene.right - scene.left);
    const double half = width > 0 ? width / 2 : 1.0;
    const double left = std::min(scene.left, scene.right);
    const double total = scene.masses.m1 + scene.masses.m2 + scene.masses.m3;
    const double distance = soundLevel::halfAtClosePass * half;
    // With masses of 0.5 and edges at -1.5 and 1.5, distance is 0.225 and halfway is 1.5 /
    // 0.050625, about 29.6.
    const double halfway = total > 0 ? total / (distance * distance) : 1.0;
    for (int i = 0; i < 3; ++i) {
        double ax = 0, ay = 0;
        for (int j = 0; j < 3; ++j) {
            if (j == i)
                continue;
            const double dx = s[static_cast<std::size_t>(j)] - s[static_cast<std::size_t>(i)];
            const double dy =
                s[static_cast<std::size_t>(3 + j)] - s[static_cast<std::size_t>(3 + i)];
            const double r = std::sqrt(dx * dx + dy * dy);
            // Coinciding bodies add no pull, which avoids a division by zero.
            if (r > 0) {
                ax += massOf(scene.masses, j) * dx / (r * r * r);
                ay += massOf(scene.masses, j) * dy / (r * r * r);
            }
        }
        const double a = std::sqrt(ax * ax + ay * ay);
        // An acceleration equal to halfway gives 0.5, which the floor lifts to 0.2 + 0.8 * 0.5 =
        // 0.6. An infinite one would give NaN here, so it counts as full.
        double g = std::isfinite(a) ? a / (a + halfway) : 1.0;
        g = soundLevel::floor + (1.0 - soundLevel::floor) * g;
        const double p =
            width > 0 ? 2.0 * (s[static_cast<std::size_t>(i)] - left) / width - 1.0 : 0;
        const auto idx = static_cast<std::size_t>(i);
        t.gain[idx] = static_cast<float>(g);
        // std::clamp would hand a NaN back, so a pan that is not finite goes to the centre.
        t.pan[idx] = static_cast<float>(std::isfinite(p) ? std::clamp(p, -1.0, 1.0) : 0.0);
    }
    return t;
}

SoundMixer::SoundMixer(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : 44100) {
    for (std::size_t i = 0; i < 3; ++i)
        step_[i] = 2.0 * std::numbers::pi * bodyPitch_Hz[i] / sampleRate_;
}

void SoundMixer::reset(const VoiceTargets& targets) {
    phase_ = {};
    current_ = targets;
    clickAt_ = -1;
}

void SoundMixer::click() {
    clickAt_ = 0;
}

void SoundMixer::render(const VoiceTargets& targets, float* out, std::size_t frames) {
    renderPart(targets, out, 0, frames, frames);
}

void SoundMixer::renderPart(const VoiceTargets& targets, float* out, std::size_t from,
                            std::size_t count, std::size_t total) {
    const double clickLength = click_s * sampleRate_;
    const double clickStep = 2.0 * std::numbers::pi * clickPitch_Hz / sampleRate_;
    for (std::size_t n = 0; n < count; ++n) {
        // The fraction of the way from the last targets to these at the end of this sample.
        const double f = static_cast<double>(from + n + 1) / static_cast<double>(total);
        double left = 0, right = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const double g = current_.gain[i] + (targets.gain[i] - current_.gain[i]) * f;
            const double p = current_.pan[i] + (targets.pan[i] - current_.pan[i]) * f;
            // Equal power: the voice is as loud wherever it stands.
            const double angle = (p + 1.0) * std::numbers::pi / 4.0;
            // Pan -1 makes the angle 0, all left; pan 0 makes it pi/4, 0.707 on each side.
            const double v = soundLevel::voice * g * std::sin(phase_[i]);
            left += v * std::cos(angle);
            right += v * std::sin(angle);
            phase_[i] += step_[i];
            if (phase_[i] >= 2.0 * std::numbers::pi)
                phase_[i] -= 2.0 * std::numbers::pi;
        }
        if (clickAt_ >= 0) {
            const double k = static_cast<double>(clickAt_);
            const double c =
                soundLevel::click * std::exp(-4.0 * k / clickLength) * std::sin(clickStep * k);
            left += c;
            right += c;
            // At 44100 Hz clickLength is 264.6, so a click plays 264 samples, fading to about
            // e^-4.
            if (++clickAt_ >= static_cast<long long>(clickLength))
                clickAt_ = -1;
        }
        out[2 * n] = static_cast<float>(left);
        out[2 * n + 1] = static_cast<float>(right);
    }
    // Until the last piece current_ must stay put, since every piece glides from it.
    if (count > 0 && from + count == total)
        current_ = targets;
}

}  // namespace threebody
