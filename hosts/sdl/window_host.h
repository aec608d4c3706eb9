#pragma once

// The window host as the program thread sees it: the Host that the display layer calls at its
// polls and waits. It paces the program, hands frames to the main thread through the frame
// exchange and sleeps until a key, the break chord or the next frame; it never touches SDL
// beyond waking the main thread.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "frame_exchange.h"
#include "interactive/host_controls.h"
#include "interactive/live_run.h"
#include "pacer.h"

namespace threebody {

class WindowHost final : public Host {
  public:
    using Clock = Pacer::Clock;

    // With loop, the credits left alone for a while start again from the title.
    WindowHost(FrameExchange& exchange, long long stepsPerSecond, bool interactive,
               bool loop = false);

    void atPoll(DisplayServices& ds) override;
    void waitForInput(DisplayServices& ds) override;
    bool consoleCanAnswerPrompt() const override { return interactive_; }
    void pauseBeforeClosingPrompt(DisplayServices& ds) override;
    void reportError(std::string_view message) override;
    void restoreDisplay(DisplayServices& ds) override;
    // News for the title as each run begins, by sequence number.
    void setRunStartNews(std::vector<std::string> news) { runStartNews_ = std::move(news); }
    void screenShown(DisplayServices& ds, const Whereabouts& where) override;

  private:
    struct WakeOn {
        bool key = false;
        bool newBreak = false;
        bool step = false;  // a step granted while paused ends the sleep (true returned)
    };
    bool framePending(const DisplayServices& ds) const;
    void handOverLocked(DisplayServices& ds, Clock::time_point now);
    void handOverIfDue(DisplayServices& ds, Clock::time_point now);
    void holdWhilePausedLocked(DisplayServices& ds, std::unique_lock<std::mutex>& lock);
    bool sleepUntil(DisplayServices& ds, Clock::time_point deadline, WakeOn wake);
    bool takeGrantedStep();
    void takeWalkRequest(DisplayServices& ds);
    void holdRunEnd(DisplayServices& ds, int run);
    void publishTime(DisplayServices& ds);
    // After a step: its events to the main thread, its sound to the audio.
    void followStep();
    // Hands news to the main thread for the title.
    void tellInTitle(std::string news);

    FrameExchange& exchange_;
    bool interactive_;
    Pacer pacer_;
    std::uint64_t handedGeneration_ = ~std::uint64_t{0};
    Clock::time_point nextHandover_{};
    // Where the driver said the walk stands, the walks it leads to and the loop's clock.
    ProgramSide side_;
    // As last handed to the main thread.
    ShownPosition position_{};
    // The run as the description and the sound follow it.
    LiveRun live_;
    bool soundBegun_ = false;
    std::vector<std::string> runStartNews_;
    // From the closing prompt on, the walk keys no longer act.
    bool closing_ = false;
};

// Runs program on ds on the calling thread (the program thread), keeps its exit status in
// status, and tells the main thread that it has finished.
void runProgram(DisplayServices& ds, const std::function<int(DisplayServices&)>& program,
                FrameExchange& ex, int& status);

}  // namespace threebody
