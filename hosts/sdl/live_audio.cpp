#include "live_audio.h"

#include <SDL.h>

namespace threebody {

LiveAudio::~LiveAudio() {
    if (device_ != 0)
        SDL_CloseAudioDevice(device_);
    if (audioStarted_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// On SDL's audio thread: the feed's samples, as floats, two channels.
void LiveAudio::fill(void* feed, Uint8* stream, int bytes) {
    const auto frames = static_cast<std::size_t>(bytes) / (sizeof(float) * SoundMixer::channels);
    static_cast<SoundFeed*>(feed)->render(reinterpret_cast<float*>(stream), frames);
}

std::string LiveAudio::play() {
    if (device_ == 0) {
        if (!audioStarted_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return std::string("no audio device (") + SDL_GetError() + ")";
            audioStarted_ = true;
        }
        SDL_AudioSpec want{};
        want.freq = liveSoundRate;
        want.format = AUDIO_F32SYS;
        want.channels = SoundMixer::channels;
        // About 23 ms a callback: short enough to follow a close pass, long enough to be
        // cheap.
        want.samples = 1024;
        want.callback = &LiveAudio::fill;
        want.userdata = &feed_;
        SDL_AudioSpec have{};
        // SDL converts to whatever the device takes, so the mixer always renders 44,100 Hz.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0)
            return std::string("no audio device (") + SDL_GetError() + ")";
    }
    SDL_PauseAudioDevice(device_, 0);
    return {};
}

void LiveAudio::stop() {
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 1);
}

}  // namespace threebody
