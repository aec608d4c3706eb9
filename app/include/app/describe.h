#pragma once

// The runs in words, captions and sound, without a window: --describe, --record's
// --captions and --sound-track. Each walks the demonstration on the headless host and reads
// the state the run loop has made after every step; nothing is integrated twice.

#include <span>
#include <string>
#include <vector>

#include "app/progress.h"
#include "app/render.h"
#include "describe/captions.h"
#include "describe/conserved.h"
#include "describe/events.h"
#include "describe/whereabouts.h"
#include "display/display.h"
#include "driver/demonstration.h"

namespace threebody {

enum class DescriptionFormat { text, vtt };

struct DescriptionRequest {
    int run = 0;             // one of the demonstration's runs, 0 for all of them
    std::string path = "-";  // the file, "-" for standard output
    DescriptionFormat format = DescriptionFormat::text;
    long long rate = 2000;  // with vtt: the pace of the recording the captions are for
    int fps = 25;
};

// One line per event, "t 21.40  the triangle breaks up", and one as the run ends with its
// conserved quantities; with all runs, each line begins with its run ("run5  t 21.40  ...").
std::string describedLine(const Event& e, int run);
std::string runEndLine(double t, const ConservedQuantities& start, const ConservedQuantities& now,
                       int run);

// The captions of a run's events on the frames of its recording at pace: each cue begins at
// the first frame that shows the event's step and lasts captionShown_ms, or up to the next
// cue, or to the recording's end, always ending on a frame's time.
inline constexpr long long captionShown_ms = 3000;
std::vector<Cue> captionsOnFrames(std::span<const Event> events, const FramePace& pace);

// --describe: writes the events of one run or all. Returns the empty text, or one line
// saying what went wrong; on failure no file is left half written.
std::string describeRuns(const DescriptionRequest& request, const DemonstrationOptions& options,
                         Progress* progress = nullptr);

// --sound-track: run N as a WAV file (16-bit stereo at soundTrackRate), at rate steps a
// second as the window paces it.
inline constexpr int soundTrackRate = 44100;
std::string writeSoundTrack(int run, const std::string& path, long long rate,
                            const DemonstrationOptions& options, Progress* progress = nullptr);

}  // namespace threebody
