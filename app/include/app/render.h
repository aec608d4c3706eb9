#pragma once

#include <string>

#include "app/progress.h"
#include "driver/demonstration.h"

namespace threebody {

// Writes a picture of one screen of the demonstration, as a user sees it who presses the
// space bar on every page and nothing during the runs. SCREEN is title, intro, pageN (a
// narration page while it waits), runN (the picture when that run has ended by time) or
// credits; "all" writes every screen the demonstration shows, as SCREEN.png into the folder
// path, in one walk. With a first sequence, the demonstration starts there and only the
// screens it shows can be drawn. Scale N (1 to 8) gives N*640 x N*480, the surface as it looks
// at 4:3; scale 0 the stored 640 x 350 pixels. Returns the empty text, or one line saying what
// went wrong; on failure no file is left half written. A progress, when given, is told of
// every step of the runs the walk goes through.
std::string renderScreen(const std::string& screen, const std::string& path, int scale,
                         const DemonstrationOptions& options = {}, Progress* progress = nullptr);

// A recording of one run as the window shows it at rate steps a second, fps frames a second.
struct Recording {
    int run = 1;            // one of the demonstration's runs
    std::string path;       // the GIF file, or "-" for standard output
    int scale = 1;          // 1..4: scale*640 x scale*480
    long long rate = 2000;  // steps a second, 1..10,000,000
    int fps = 25;           // frames a second, 1..50
};

// The recording's pace, in whole numbers. Frame k is shown from round(100 * k / fps)
// hundredths of a second into the run and shows the surface after min(floor(k * rate / fps),
// steps) steps; the last frame, the first to reach the run's end, is held for 2 s. Frames that
// would show the same step are one frame shown for their time together.
struct FramePace {
    long long rate = 2000;
    int fps = 25;
    long long runSteps = 0;

    long long stepsAt(long long frame) const;
    long long lastFrame() const;                  // the first frame at the run's end
    long long shownAt_cs(long long frame) const;  // round(100 * frame / fps)
};
inline constexpr int lastFrameHeld_cs = 200;

// Runs the demonstration headless, as renderScreen does, and writes the run as an animated
// GIF. Returns the empty text, or one line saying what went wrong; on failure nothing is left
// behind. A progress, as for renderScreen. With a captions path, the run's events also go
// there as WebVTT captions on the recording's frames, written once the recording is in place;
// a failure to write them is the failure reported.
std::string recordRun(const Recording& recording, const DemonstrationOptions& options = {},
                      Progress* progress = nullptr, const std::string& captionsPath = {});

}  // namespace threebody
