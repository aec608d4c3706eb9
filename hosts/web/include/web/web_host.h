#pragma once

// The browser host: the surface is put on the page's canvas, keystrokes come from the page's
// keyboard events, and the program's waits and its run loop hand the browser its turn through
// Asyncify, so that the page paints and the keys arrive while the program runs on. The
// host-side controls are the one controller of hosts/interactive (host_controls.h); this host
// feeds it the page's keys, buttons and clock and carries out what it asks. The rules it
// follows are browser_keys.h, turn_pacing.h and screen_text.h; only this glue needs the
// browser.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "interactive/fit.h"
#include "interactive/host_controls.h"
#include "interactive/live_run.h"
#include "interactive/scaler.h"
#include "web/browser_keys.h"
#include "web/screen_text.h"
#include "web/turn_pacing.h"

namespace threebody {

// What the page starts with, from its address: ?rate=, ?hold=1 and ?loop=1.
struct WebSettings {
    HostControlsSettings controls{};
    bool loop = false;
};

// The browser host. Created once by the entry point; only available in the browser build.
class WebHost final : public Host {
  public:
    explicit WebHost(const WebSettings& settings);

    const char* enterGraphics(DisplayServices& ds) override;
    void atPoll(DisplayServices& ds) override;
    void waitForInput(DisplayServices& ds) override;
    // Someone is at the page's keyboard to answer the closing prompt.
    bool consoleCanAnswerPrompt() const override { return true; }
    void pauseBeforeClosingPrompt(DisplayServices& ds) override;
    void reportError(std::string_view message) override;
    void restoreDisplay(DisplayServices& ds) override;
    void screenShown(DisplayServices& ds, const Whereabouts& where) override;

    // The controls, and their side at the program's polls (walks, the loop's clock).
    HostControls controls;
    ProgramSide programSide;

    Pacing pacing{};
    // Held at the next key poll until let go or broken into, as the controls say.
    bool paused = false;
    // A walk the controls asked for, taken at the next poll or wait; steps granted while
    // paused; the run whose end is held (0 for none).
    std::optional<WalkKey> walkRequest;
    long long stepsGranted = 0;
    int heldRun = 0;
    bool closing = false;

    std::uint64_t pollCount = 0;
    std::uint64_t waitCount = 0;  // blocked waits, for the page's progress report
    std::uint64_t shownGeneration = 0;
    bool shownOnce = false;
    // The screen's text as the page last had it, and whether the screen shown now has been
    // read since the driver said where it stands.
    std::uint64_t textGeneration = 0;
    bool textOnce = false;
    bool screenTold = false;
    std::string screenText;  // reserved once with screenTextMaxBytes
    // The surface converted to RGBA bytes, for a recording's frames; sized once at start.
    std::vector<std::uint32_t> rgba;
    // The picture as the canvas holds it (web_picture.cpp): the sharp fit for the canvas's
    // size in device pixels, its scaler, the scaled picture as RGBA bytes (sized when the
    // canvas is), and the surface it was scaled from.
    PictureFit fit{};
    SurfaceScaler scaler;
    std::vector<std::uint32_t> scaled;
    Surface scaledFrom{};
    // The picture at 4:3 for the page to save, up to scale 2; sized once at start.
    std::vector<std::uint32_t> fourByThree;
    // The status line has room for one message: news (or an error) that a pause or a
    // recording begun has taken over from is not shown there again (the window's title and
    // the controls still have it until it ends). Its end time, as the controls keep it.
    std::optional<ControlsTime> newsTakenOver;
    // What the page has said aloud, so that each is said once: the news (its text and end),
    // the pause, the held run, Caps Lock over a run or a page (as the page's keys tell it).
    std::string spokenNews;
    std::optional<ControlsTime> spokenNewsUntil;
    bool spokenPaused = false;
    int spokenHeldRun = 0;
    bool capsLock = false;
    bool spokenCapsLock = false;
    // The run as the description follows it, its steps seen by their time, and the runs that
    // have ended by themselves (for their summary).
    LiveRun live;
    double followedTime = -1;
    // The run's sound, step by step, for the page's audio to render (threebodySound).
    SoundFeed sound;
    bool soundBegun = false;
    std::uint32_t runsEnded = 0;
    int endedRun = 0;
    double endedAt = 0;
    // The events the page has listed in its Text view, and the announcements it has made.
    std::size_t eventsListed = 0;
    std::uint64_t announcementsSaid = 0;
    // The last error the program reported, for the page's word on how it ended.
    std::string lastError;
    // Called after every poll and every blocked wait, between the browser's turns, where the
    // page may end the program (endProgram): a story offered, for one.
    std::function<void(DisplayServices&)> betweenTurns;
};

// The page's time, as the controls take it.
ControlsTime webNow();

// Where the program stands now, for the controls: the screen and its run's time.
ShownPosition positionNow(const WebHost& host);

// The host that the page's news and buttons reach, from its start to the page's end.
void connectWebPage(WebHost& host);

// A host key from the page's keyboard or its buttons, given to the controls, and what they
// ask carried out.
// True when the controls hand the key to the program instead (a plain key they have no use
// for now).
bool pressHostKey(WebHost& host, HostKey key, bool repeat);

// Tells the page what the status line, the tab's title and the bar show now, and when to ask
// again.
void tellStatus(WebHost& host);

// Starts and stops delivering the page's keys to the layer's queue and break flag, and the
// page's buttons to the host.
void attachWebKeyboard(WebHost& host, DisplayServices& ds);
void detachWebKeyboard();

// The page's query parameters: "rate" (empty when there is none, "(too long)" for one longer
// than any rate), "start" (the sequence to begin at) and "hold" the same, and whether "loop"
// is "1".
std::string webRateParameter();
std::string webStartParameter();
std::string webHoldParameter();
// Whether "presenter" is "1": Page Down and Page Up walk, and each run's end is held.
bool webPresenterParameter();
bool webLoopParameter();
// ?describe=1 and ?sound=1, as --describe and --sound.
bool webDescribeParameter();
bool webSoundParameter();

// Gives the browser its turn until the page has something for the program: a key, a host
// key, a story or a restart. Nothing runs meanwhile, not even at each frame.
void restUntilWoken();

// The surface onto the page's canvas, scaled again where it changed.
void showPicture(WebHost& host, const Surface& surface);
// The canvas sized for an area of the page in device pixels, with the window's sharp fit,
// and the picture scaled again for it.
void fitPictureTo(WebHost& host, int areaWidth_px, int areaHeight_px, double devicePixelRatio);
// The surface's own pixels to the page for a recording's frame.
void putRecordingSurface(WebHost& host, const Surface& surface);

// Tells the page that the program has ended with status; the canvas keeps its picture.
void announceWebEnd(WebHost& host, int status);

}  // namespace threebody
