#pragma once

// A run as a live host follows it, on the thread that runs the program: its events found
// after each step (the detector of describe/, no second integration), its conserved
// quantities, and its sound handed step by step to the audio through a SoundFeed, the same
// mixer the offline sound track runs, so that the live sound is the sound track's.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "describe/conserved.h"
#include "describe/events.h"
#include "describe/sound.h"
#include "display/display.h"
#include "interactive/spsc_ring.h"

namespace threebody {

// The sample rate of the live sound and of the sound track.
inline constexpr int liveSoundRate = 44100;

// One step's sound: the voices' targets after it, its frames at the pace, a click for an
// event it made, and the start of a run (the mixer starts from the targets).
struct SoundStep {
    VoiceTargets targets{};
    std::uint32_t frames = 0;
    bool click = false;
    bool reset = false;
};

// From the program's thread (put) to the audio callback (render), neither waiting.
class SoundFeed {
  public:
    // Room for 8 s of steps at the default pace.
    static constexpr std::size_t room = 16384;
    // Run dry (paused, a page), the sound waits for 50 ms of steps before it plays again, so
    // that a step a little late does not stutter.
    static constexpr std::uint64_t primeFrames = liveSoundRate / 20;
    // More than 200 ms waiting (a pace faster than the audio takes it): the oldest steps are
    // skipped, their clicks kept, so the sound stays with the picture.
    static constexpr std::uint64_t mostFrames = liveSoundRate / 5;

    SoundFeed() : mixer_(liveSoundRate) {}

    // On the program's thread; false when the ring is full and the step is lost.
    bool put(const SoundStep& step);
    // In the audio callback: frames frames of interleaved left, right samples. Allocates
    // nothing and never waits. Run dry, the voices fade to silence over the frames.
    void render(float* out, std::size_t frames);
    // Frames put and not yet rendered.
    std::uint64_t waiting() const;

  private:
    SpscRing<SoundStep, room> ring_;
    std::atomic<std::uint64_t> framesPut_{0};
    std::atomic<std::uint64_t> framesTaken_{0};
    // The audio thread's own.
    SoundMixer mixer_;
    std::uint32_t at_ = 0;  // frames of the oldest step already rendered
    bool primed_ = false;
};

class LiveRun {
  public:
    LiveRun();

    // As a run begins, where the driver says it stands and the world window set for it.
    void begin(const Whereabouts& where, const WorldWindow& window);
    // After each step of the run. With follow, its events since the last step (the first
    // step followed after follow was off begins the detector there, at the state it finds,
    // saying nothing of that start); without, nothing.
    std::span<const Event> afterStep(const Whereabouts& where, bool follow);
    // The sound of the step afterStep just saw, at stepsPerSecond (0: unpaced, heard at the
    // default pace); clicked when that step made an event.
    SoundStep soundStep(const Whereabouts& where, long long stepsPerSecond, bool clicked);
    // The sound of the run's start, for a feed: the mixer starts there.
    SoundStep soundStart() const;

    const ConservedQuantities& conservedAtStart() const { return atStart_; }
    ConservedQuantities conservedNow(const Whereabouts& where) const;
    bool begun() const { return begun_; }
    const EventDetector& detector() const { return *detector_; }

  private:
    std::unique_ptr<EventDetector> detector_;  // its room for events, made once
    RunStart start_{};
    SoundScene scene_{};
    ConservedQuantities atStart_{};
    bool begun_ = false;
    bool following_ = false;
    std::size_t seen_ = 0;
    // The sound's clock: steps since the pace last changed, at that pace.
    long long soundRate_ = -1;
    long long soundSteps_ = 0;
};

}  // namespace threebody
