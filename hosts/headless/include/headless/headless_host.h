#pragma once

// A host with no screen and no keyboard: keystrokes come from a script, each delivered at a
// chosen poll count, and the surface can be captured at any poll. The tests, the pictures and
// the benchmarks run the real program on it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"

namespace threebody {

struct ScriptedInput {
    std::uint64_t atPoll = 0;  // delivered at the first poll whose count is >= this (1-based)
    Keystroke key{};
    bool breakChord = false;  // the Ctrl-Break chord instead of a keystroke
};

class HeadlessHost final : public Host {
  public:
    // Sorted by atPoll; consumed from the front.
    std::vector<ScriptedInput> script;
    std::size_t nextInput = 0;
    // When a wait finds nothing queued and nothing scripted is due, this key is pressed (the
    // user who presses a key on every page). Without it, the script's next input is brought
    // forward; with the script used up, the host ends the program as a closed window would.
    std::optional<Keystroke> keyWhenWaiting;

    bool interactive = false;  // answers consoleCanAnswerPrompt
    bool refuseGraphics = false;
    // Typed during the pause before a closing prompt (which must not take them).
    std::vector<Keystroke> keysDuringPause;

    // A wait that refuses keyWhenWaiting this many times in a row (a page wait given "c")
    // gets no more of it: the script goes on, or the program ends, instead of hanging.
    static constexpr std::uint64_t maxRefusedWaitKeys = 1000;

    // Capture the surface at the poll with this count (before that poll takes a key).
    std::optional<std::uint64_t> captureAtPoll;
    std::optional<Surface> captured;

    // For a test or tool that watches the program: called at the end of every poll (after the
    // count, the capture and the script's keys), and at every blocked wait before the host
    // answers it. Either may end the program (endProgram).
    std::function<void(DisplayServices&)> onPoll;
    std::function<void(DisplayServices&)> onWait;
    // Told where the demonstration stands each time the driver says, before it goes on.
    std::function<void(DisplayServices&, const Whereabouts&)> onScreenShown;

    // What happened, for tests.
    std::uint64_t pollCount = 0;
    std::vector<std::uint64_t> waitPolls;  // poll count at each blocked wait
    bool starved = false;                  // a wait found no input left and the host ended it
    bool textScreenCleared = false;
    bool restored = false;
    std::vector<std::string> reportedErrors;
    int pauses = 0;  // pauses before a closing prompt

    const char* enterGraphics(DisplayServices& ds) override;
    void clearTextScreen() override;
    void atPoll(DisplayServices& ds) override;
    void waitForInput(DisplayServices& ds) override;
    bool consoleCanAnswerPrompt() const override;
    void pauseBeforeClosingPrompt(DisplayServices& ds) override;
    void reportError(std::string_view message) override;
    void restoreDisplay(DisplayServices& ds) override;
    void screenShown(DisplayServices& ds, const Whereabouts& where) override;

  private:
    void deliver(DisplayServices& ds, const ScriptedInput& input);

    // The bookkeeping of blocked waits.
    std::uint64_t lastWaitPoll = 0;
    std::uint64_t waitsInARow = 0;
};

}  // namespace threebody
