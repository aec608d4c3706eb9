#pragma once

// Captions of a run's events as WebVTT, for a recording or a video of the window.

#include <span>
#include <string>
#include <string_view>

namespace threebody {

struct Cue {
    long long start_ms = 0;
    long long end_ms = 0;
    std::string_view text;
};

// "hh:mm:ss.ttt", as WebVTT writes a time.
std::string vttTime(long long ms);
// The file: the WEBVTT line, then each cue numbered from 1, its times and its text, with the
// characters WebVTT gives a meaning (&, <, >) escaped.
std::string webVtt(std::span<const Cue> cues);

}  // namespace threebody
