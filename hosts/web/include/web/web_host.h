#pragma once

// The browser host: the surface is put on the page's canvas, keystrokes come from the page's
// keyboard events, and the program's waits and its run loop hand the browser its turn through
// Asyncify, so that the page paints and the keys arrive while the program runs on. How a
// browser key press becomes a keystroke and when the program gives way are plain functions of
// their inputs, built and tested on the desktop too; only the glue needs the browser.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "interactive/rate.h"

namespace threebody {

// The pace of the window host: the same number of steps per second by default.
inline constexpr long long webDefaultStepsPerSecond = defaultStepsPerSecond;

// The steps-per-second value of the page's "rate" query parameter: a whole number from 1 to
// 10,000,000, or "max" for no pacing (0). Empty or anything else keeps the default pace and
// sets valid to false.
struct RateParameter {
    long long stepsPerSecond = webDefaultStepsPerSecond;
    bool valid = true;
};
RateParameter parseRateParameter(std::string_view text);

// One keydown event as the page sees it (KeyboardEvent.key and .code and the modifiers).
struct BrowserKeyEvent {
    std::string_view key;
    std::string_view code;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
    bool repeat = false;  // the key is held and the keyboard repeats it
};

enum class BrowserKeyKind { ignored, keystroke, breakChord, hostKey };

// The keys the page keeps for itself, as the window does; the program never sees them. The
// page's buttons do the same through threebodyHostKey, by these numbers.
enum class HostKey : std::uint8_t {
    none = 0,
    pause = 1,         // pause or resume
    slower = 2,        // halve the pace
    faster = 3,        // double the pace
    startingPace = 4,  // back to the pace the page started with
    savePicture = 5,   // download the picture at 4:3
    record = 6,        // start or stop recording the canvas
};

struct BrowserKeyAction {
    BrowserKeyKind kind = BrowserKeyKind::ignored;
    Keystroke keystroke{};
    HostKey hostKey = HostKey::none;
    // Whether the page keeps the browser from acting on the key as well (scrolling on Space
    // and the arrows, focus moving on Tab). The browser's own shortcuts, the function keys and
    // Ctrl and Alt combinations, keep working.
    bool preventDefault = false;
};

// The same keystrokes as the window host gives. Ctrl+Pause or Ctrl+Scroll Lock (the browser
// may call it "Cancel") with Alt up is the break chord. A character is its code as typed
// (Latin-1; others give "?"), Ctrl+letter its control code; Enter, Escape, Backspace and Tab
// are their ASCII codes; arrows, Home, End, Page Up and Down, Insert, Delete and the function
// keys are extended keys with their key codes (pc_keys.h). Modifiers alone, Alt and Meta
// combinations (the browser's and the system's), dead keys and the rest are ignored. AltGr
// (reported as Ctrl+Alt) gives the character it types.
// The host keys come first: Pause without Ctrl (and Alt+P) pauses, Alt+Minus and Alt+Plus
// (Alt+=, Alt with the keypad's - and +) halve and double the pace, Alt+0 goes back to the
// starting pace, Alt+S saves the picture and Alt+R records. A letter is read from the key
// typed, or from its place on the keyboard when Alt makes it type something else (Option on
// a Mac). A host key that repeats while held does nothing more, and is still kept from the
// browser and the program.
BrowserKeyAction mapBrowserKey(const BrowserKeyEvent& event);

// When the program gives the browser its turn. The program gets a turn at each animation
// frame; in it, a paced run takes the polls that its rate has earned since the last turn and
// an unpaced run polls until the turn's time is used up. Each poll is one step of a run.
struct Pacing {
    long long stepsPerSecond = webDefaultStepsPerSecond;  // 0: as fast as the machine allows
    double turnBudget_ms = 12.0;  // leaves the browser the rest of a 60 Hz frame
    // Earned polls are kept for at most this long, so that a run does not race to catch up
    // after a wait or a hidden tab.
    double maxBacklog_ms = 100.0;

    double turnStart_ms = 0.0;
    double credit = 0.0;  // polls this turn may still take
};

// The program has its turn again at now_ms.
void beginTurn(Pacing& pacing, double now_ms);
// A poll at now_ms; true when the program should give the browser its turn now.
bool pollEndsTurn(Pacing& pacing, double now_ms);
// Whether the turn just begun has earned a step; a pace slower than the frame rate skips
// frames until it has.
bool turnHasCredit(const Pacing& pacing);

// The browser host. Created once by the entry point; only available in the browser build.
class WebHost final : public Host {
  public:
    WebHost();

    const char* enterGraphics(DisplayServices& ds) override;
    void atPoll(DisplayServices& ds) override;
    void waitForInput(DisplayServices& ds) override;
    // Someone is at the page's keyboard to answer the closing prompt.
    bool interactiveConsole() const override { return true; }
    void pauseBriefly(DisplayServices& ds) override;
    void reportError(std::string_view message) override;
    void restoreDisplay(DisplayServices& ds) override;

    Pacing pacing{};
    // What Alt+0 goes back to: the pace the page started with.
    long long startingStepsPerSecond = webDefaultStepsPerSecond;
    // Held at the next key poll until resumed or broken into.
    bool paused = false;
    std::uint64_t pollCount = 0;
    std::uint64_t waitCount = 0;  // blocked waits, for the page's progress report
    std::uint64_t shownGeneration = 0;
    bool shownOnce = false;
    // The surface converted to the canvas's RGBA bytes; sized once at start.
    std::vector<std::uint32_t> rgba;
    // The picture at 4:3 for the page to save, up to scale 2; sized once at start.
    std::vector<std::uint32_t> fourByThree;
    // Called after every poll and every blocked wait, between the browser's turns, where the
    // page may end the program (endProgram): a story offered, for one.
    std::function<void(DisplayServices&)> betweenTurns;
};

// The surface at 4:3 and scale as RGBA words (fourByThreeWidth(scale) by
// fourByThreeRows(scale)): each surface pixel scale wide, each output row the surface row
// under its centre, as every picture file draws it. out must hold that many words.
void drawFourByThree(const Surface& surface, int scale, std::uint32_t* out);

// The page's playback controls on the host: pause and the pace change when the program's
// steps happen, never what it computes or draws. Save and record belong to the page.
void applyHostKey(WebHost& host, HostKey key);

// Starts and stops delivering the page's keys to the layer's queue and break flag.
void attachWebKeyboard(WebHost& host, DisplayServices& ds);
void detachWebKeyboard();

// The value of the page's "rate" query parameter: empty when there is none, "(too long)" for
// one longer than any rate.
std::string webRateParameter();
// The same for the "start" query parameter (the sequence to begin at).
std::string webStartParameter();

// A line for the page's status line, shown until something else is said there.
void showWebNews(std::string_view news);

// Tells the page that the program has ended with status; the canvas keeps its picture.
void announceWebEnd(WebHost& host, int status);

}  // namespace threebody
