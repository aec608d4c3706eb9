#pragma once

// The window host as the program thread sees it: the Host that the display layer calls at its
// polls and waits. It paces the program, hands frames to the main thread through the frame
// exchange and sleeps until a key, the break chord or the next frame; it never touches SDL
// beyond waking the main thread.

#include <functional>
#include <string>

#include "display/display.h"
#include "frame_exchange.h"
#include "pacer.h"

namespace threebody {

class WindowHost final : public Host {
  public:
    using Clock = Pacer::Clock;

    WindowHost(FrameExchange& exchange, long long stepsPerSecond, bool interactive);

    void atPoll(DisplayServices& ds) override;
    void waitForInput(DisplayServices& ds) override;
    bool interactiveConsole() const override { return interactive_; }
    void pauseBriefly(DisplayServices& ds) override;
    void reportError(std::string_view message) override;
    void restoreDisplay(DisplayServices& ds) override;
    // Hands news to the main thread for the title.
    void tellInTitle(std::string news);

  private:
    struct WakeOn {
        bool key = false;
        bool newBreak = false;
    };
    bool framePending(const DisplayServices& ds) const;
    void handOverLocked(DisplayServices& ds, Clock::time_point now);
    void handOverIfDue(DisplayServices& ds, Clock::time_point now);
    void holdWhilePausedLocked(DisplayServices& ds, std::unique_lock<std::mutex>& lock);
    void sleepUntil(DisplayServices& ds, Clock::time_point deadline, WakeOn wake);

    FrameExchange& exchange_;
    bool interactive_;
    Pacer pacer_;
    std::uint64_t handedGeneration_ = ~std::uint64_t{0};
    Clock::time_point nextHandover_{};
};

// Runs program on ds on the calling thread (the program thread), keeps its exit status in
// status, and tells the main thread that it has finished.
void runProgram(DisplayServices& ds, const std::function<int(DisplayServices&)>& program,
                FrameExchange& ex, int& status);

}  // namespace threebody
