#pragma once

// The window's sound: an SDL audio device whose callback renders the SoundFeed that the
// program thread fills step by step. Opened the first time the sound is turned on; a machine
// without an audio device says why and stays silent.

#include <SDL_audio.h>

#include <string>

#include "interactive/live_run.h"

namespace threebody {

class LiveAudio {
  public:
    explicit LiveAudio(SoundFeed& feed) : feed_(feed) {}
    LiveAudio(const LiveAudio&) = delete;
    LiveAudio& operator=(const LiveAudio&) = delete;
    ~LiveAudio();

    // Plays, opening the device the first time; the reason when it cannot.
    std::string play();
    // Silent, the device held for the next play.
    void stop();

  private:
    static void fill(void* feed, Uint8* stream, int bytes);

    SoundFeed& feed_;
    SDL_AudioDeviceID device_ = 0;
    bool audioStarted_ = false;
};

}  // namespace threebody
