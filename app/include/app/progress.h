#pragma once

// The progress of long work without a window (--record, --render, --trajectory): one line on
// stderr, drawn over itself, that a person at the terminal sees while they wait and that is
// gone when the work is done.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace threebody {

class Progress {
  public:
    using Clock = std::chrono::steady_clock;
    // The clock and where the text goes, both replaceable for tests.
    struct Outlet {
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
        std::function<void(std::string_view)> write;  // stderr when empty
    };

    // Shows nothing unless shown, so that the work's code calls it the same either way.
    explicit Progress(bool shown);
    Progress(bool shown, Outlet outlet);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();

    // The work: what it is (a screen or a run) and the steps it takes in all.
    void begin(std::string what, long long totalSteps);
    // One step more done. The clock is read once in every checkInterval steps, so that the
    // count is all a step costs.
    void step() {
        if (++uncounted_ >= checkInterval)
            check();
    }
    // The work is done or given up: the line is erased.
    void finish();

    static constexpr long long checkInterval = 1000;
    static constexpr auto firstShownAfter = std::chrono::seconds(1);
    static constexpr auto redrawnAfter = std::chrono::milliseconds(100);

    // For a signal handler: erases the line if one is on the terminal, using only write().
    static void eraseFromSignalHandler() noexcept;

    // The line for done of total steps, elapsed so far: what, a bar, the percentage, the time
    // so far and the time left at the pace so far.
    static std::string line(std::string_view what, long long done, long long total,
                            Clock::duration elapsed);
    // The same into out, without allocating: at most capacity - 1 characters and a NUL.
    // Returns the characters written.
    static std::size_t format(char* out, std::size_t capacity, std::string_view what,
                              long long done, long long total, Clock::duration elapsed);
    static constexpr std::size_t lineCapacity = 120;

  private:
    void check();
    void emit(std::string_view text);

    bool shown_;
    Outlet outlet_;
    std::string what_;
    long long total_ = 0;
    long long done_ = 0;
    long long uncounted_ = 0;
    Clock::time_point started_{};
    Clock::time_point lastDrawn_{};
    bool drawn_ = false;
};

// Whether the progress line belongs on stderr: stderr is a terminal, and the work's output is
// not going to that same terminal (writesStandardOutput: it writes to standard output).
bool progressWanted(bool writesStandardOutput);

}  // namespace threebody
