#pragma once

// The browser host: the surface is put on the page's canvas, keystrokes come from the page's
// keyboard events, and the program's waits and its run loop hand the browser its turn through
// Asyncify, so that the page paints and the keys arrive while the program runs on. The rules
// it follows are browser_keys.h, turn_pacing.h and screen_text.h; only this glue needs the browser.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "interactive/playback.h"
#include "web/browser_keys.h"
#include "web/screen_text.h"
#include "web/turn_pacing.h"

namespace threebody {

// The browser host. Created once by the entry point; only available in the browser build.
class WebHost final : public Host {
  public:
    WebHost();

    const char* enterGraphics(DisplayServices& ds) override;
    void atPoll(DisplayServices& ds) override;
    void waitForInput(DisplayServices& ds) override;
    // Someone is at the page's keyboard to answer the closing prompt.
    bool consoleCanAnswerPrompt() const override { return true; }
    void pauseBeforeClosingPrompt(DisplayServices& ds) override;
    void reportError(std::string_view message) override;
    void restoreDisplay(DisplayServices& ds) override;
    void screenShown(DisplayServices& ds, const Whereabouts& where) override;

    Pacing pacing{};
    // What Alt+0 goes back to: the pace the page started with; and the pace now, as the
    // window keeps it, so that halvings and doublings undo each other.
    long long startingStepsPerSecond = defaultStepsPerSecond;
    Pace pace = startingPace(defaultStepsPerSecond);
    // Held at the next key poll until resumed or broken into.
    bool paused = false;
    std::uint64_t pollCount = 0;
    std::uint64_t waitCount = 0;  // blocked waits, for the page's progress report
    std::uint64_t shownGeneration = 0;
    bool shownOnce = false;
    // The screen's text as the page last had it, and the run the picture's name tells of.
    std::uint64_t textGeneration = 0;
    bool textOnce = false;
    std::string screenText;  // reserved once with screenTextMaxBytes
    RunLabel runLabel{};
    // The surface converted to the canvas's RGBA bytes; sized once at start.
    std::vector<std::uint32_t> rgba;
    // The picture at 4:3 for the page to save, up to scale 2; sized once at start.
    std::vector<std::uint32_t> fourByThree;
    // Called after every poll and every blocked wait, between the browser's turns, where the
    // page may end the program (endProgram): a story offered, for one.
    std::function<void(DisplayServices&)> betweenTurns;

    // The classroom controls: where the walk stands, as the driver says; whether run ends are
    // held (?hold=1, Alt+H) and the run held now (0 for none); a walk key to take at the next
    // poll or wait (a WalkKey, or -1); steps granted while paused; the time read-out; the loop
    // (?loop=1), with when the credits were shown.
    Whereabouts where{};
    bool hold = false;
    int heldRun = 0;
    int walkRequest = -1;
    long long stepsGranted = 0;
    bool readout = false;
    double readoutWritten_ms = -1e9;
    std::string readoutShown;    // reserved once with readoutTextMaxBytes
    std::string readoutWritten;  // the next read-out, written beside the one shown
    bool loop = false;
    double creditsShown_ms = 0.0;
    bool closing = false;
};

// The page's playback controls on the host: pause and the pace change when the program's
// steps happen, never what it computes or draws. Save and record belong to the page.
void applyHostKey(WebHost& host, HostKey key);

// Starts and stops delivering the page's keys to the layer's queue and break flag.
void attachWebKeyboard(WebHost& host, DisplayServices& ds);
void detachWebKeyboard();

// The value of the page's "rate" query parameter: empty when there is none, "(too long)" for
// one longer than any rate.
std::string webRateParameter();
// The same for the "start" query parameter (the sequence to begin at), and whether "hold" and
// "loop" are "1".
std::string webStartParameter();
bool webHoldParameter();
bool webLoopParameter();

// A line for the page's status line: news, shown for a while, or an error, shown until the
// next news.
enum class NewsKind { information = 0, error = 1 };
void showWebNews(std::string_view news, NewsKind kind = NewsKind::information);

// Gives the browser its turn until the page has something for the program: a key, a host
// key, a story or a restart. Nothing runs meanwhile, not even at each frame.
void restUntilWoken();

// Tells the page that the program has ended with status; the canvas keeps its picture.
void announceWebEnd(WebHost& host, int status);

}  // namespace threebody
