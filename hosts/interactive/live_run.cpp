/*
 * Follows a run step by step for its events and conserved quantities, and carries its sound to the
 * audio callback. LiveRun::begin fixes the start, masses and scene that the later calls work from;
 * afterStep then finds the new events and soundStep turns the same step into voice targets and a
 * frame count. SoundFeed passes such steps through its ring, and render spreads each over as many
 * callbacks as its frames need.
 */
#include "interactive/live_run.h"

#include <algorithm>

#include "describe/whereabouts.h"
#include "interactive/rate.h"

namespace threebody {

bool SoundFeed::put(const SoundStep& step) {
    if (!ring_.put(step))
        return false;
    // Counted only once the ring has taken the step, so a lost step adds nothing to waiting().
    framesPut_.fetch_add(step.frames, std::memory_order_release);
    return true;
}

std::uint64_t SoundFeed::waiting() const {
    return framesPut_.load(std::memory_order_acquire) -
           framesTaken_.load(std::memory_order_relaxed);
}

void SoundFeed::render(float* out, std::size_t frames) {
    std::uint64_t taken = framesTaken_.load(std::memory_order_relaxed);
    const std::uint64_t put = framesPut_.load(std::memory_order_acquire);
    if (!primed_ && put - taken >= primeFrames)
        primed_ = true;
    // Far behind: skip the oldest steps, keeping what they ask of the mixer besides their
    // samples.
    while (primed_ && put - taken > mostFrames) {
        const SoundStep* s = ring_.peek();
        if (s == nullptr)
            break;
        if (at_ == 0 && s->reset)
            mixer_.reset(s->targets);
        // at_ is 0 only before a step's first frame, so a step split between callbacks clicks
        // once.
        if (at_ == 0 && s->click)
            mixer_.click();
        // Only the unheard rest is added: a 22-frame step with 10 already rendered adds 12.
        taken += s->frames - at_;
        at_ = 0;
        ring_.drop();
    }
    std::size_t done = 0;
    while (done < frames) {
        const SoundStep* s = primed_ ? ring_.peek() : nullptr;
        if (s == nullptr) {
            // Playing resumes only when 2205 frames wait again; until then steps stay in the ring
            // and the output fades.
            primed_ = false;
            VoiceTargets quiet{};
            mixer_.render(quiet, out + 2 * done, frames - done);
            break;
        }
        if (at_ == 0 && s->reset)
            mixer_.reset(s->targets);
        if (at_ == 0 && s->click)
            mixer_.click();
        const auto n =
            static_cast<std::uint32_t>(std::min<std::size_t>(s->frames - at_, frames - done));
        mixer_.renderPart(s->targets, out + 2 * done, at_, n, s->frames);
        at_ += n;
        done += n;
        taken += n;
        // A step of 0 frames, as soundStart gives, ends here at once, its reset or click already
        // done.
        if (at_ == s->frames) {
            at_ = 0;
            ring_.drop();
        }
    }
    framesTaken_.store(taken, std::memory_order_relaxed);
}

LiveRun::LiveRun() : detector_(std::make_unique<EventDetector>()) {}

void LiveRun::begin(const Whereabouts& where, const WorldWindow& window) {
    start_ = runStartOf(where, window);
    scene_ = {start_.masses, start_.x1, start_.x2};
    atStart_ = conservedQuantities(start_.state, start_.masses);
    begun_ = true;
    following_ = false;
    seen_ = 0;
    // No real rate is negative, so the first soundStep restarts the sound's clock.
    soundRate_ = -1;
}

std::span<const Event> LiveRun::afterStep(const Whereabouts& where, bool follow) {
    if (!follow || !begun_) {
        following_ = false;
        return {};
    }
    const StateVector state = bodiesOf(where);
    const double t = where.simTime != nullptr ? *where.simTime : 0.0;
    if (!following_) {
        following_ = true;
        if (t - start_.stepSize <= 0.0) {
            // The first step: the start is the run's own.
            detector_->begin(start_);
        } else {
            // Turned on during the run: from here, its start left unsaid.
            RunStart here = start_;
            here.state = state;
            detector_->begin(here);
            // Events already listed count as seen, so the next call returns only later ones.
            seen_ = detector_->events().size();
            return {};
        }
    }
    detector_->afterStep(t, state);
    const std::span<const Event> all = detector_->events();
    const std::span<const Event> fresh = all.subspan(std::min(seen_, all.size()));
    seen_ = all.size();
    return fresh;
}

SoundStep LiveRun::soundStart() const {
    SoundStep s;
    s.targets = voiceTargets(start_.state, scene_);
    s.reset = true;
    return s;
}

SoundStep LiveRun::soundStep(const Whereabouts& where, long long stepsPerSecond, bool clicked) {
    const long long rate = stepsPerSecond > 0 ? stepsPerSecond : defaultStepsPerSecond;
    if (rate != soundRate_) {
        soundRate_ = rate;
        soundSteps_ = 0;
    }
    // The frame at which step s ends, as the sound track counts them.
    const auto frameAt = [rate](long long s) { return s * liveSoundRate / rate; };
    ++soundSteps_;
    SoundStep s;
    s.targets = voiceTargets(bodiesOf(where), scene_);
    // Differences of running totals lose no fractions: at 2000 steps a second, 22.05 frames each,
    // nineteen steps get 22 and the twentieth 23, 441 in all.
    s.frames = static_cast<std::uint32_t>(frameAt(soundSteps_) - frameAt(soundSteps_ - 1));
    s.click = clicked;
    return s;
}

ConservedQuantities LiveRun::conservedNow(const Whereabouts& where) const {
    return conservedQuantities(bodiesOf(where), start_.masses);
}

}  // namespace threebody
