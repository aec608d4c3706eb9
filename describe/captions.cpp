/*
 * Turns timed cues into the text of a WebVTT caption file, with webVtt calling vttTime for both
 * ends of each cue.
 */
#include "describe/captions.h"

#include <cstdio>

namespace threebody {

// Negative times become zero; 3723004 ms gives 01:02:03.004, and hours past 99 simply take more
// digits.
std::string vttTime(long long ms) {
    if (ms < 0)
        ms = 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%03lld", ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return buffer;
}

std::string webVtt(std::span<const Cue> cues) {
    std::string text = "WEBVTT\n";
    int number = 0;
    for (const Cue& cue : cues) {
        text.append("\n").append(std::to_string(++number)).append("\n");
        text.append(vttTime(cue.start_ms)).append(" --> ").append(vttTime(cue.end_ms));
        text.append("\n");
        // Escaped because WebVTT cue text reads & and < as markup.
        for (const char c : cue.text) {
            if (c == '&')
                text += "&amp;";
            else if (c == '<')
                text += "&lt;";
            else if (c == '>')
                text += "&gt;";
            else
                text += c;
        }
        text += "\n";
    }
    return text;
}

}  // namespace threebody
