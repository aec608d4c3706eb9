// The browser host's glue for the program: the canvas, the turns the program gives the
// browser through Asyncify, and where the program waits: at its polls while paused, at a key,
// at a held run's end. Browser build only; the page's keys and buttons are web_page.cpp.

#include "web/web_host.h"

#include <emscripten.h>

#include <utility>

#include "display/four_by_three.h"
#include "interactive/palette_words.h"
#include "web/web_calls.h"

namespace threebody {
namespace {

// How long the break exit shows its texts before it listens for the closing key.
constexpr int closingPause_ms = 500;

// The picture's name follows the screen.
void tellPicture(const Whereabouts& w) {
    char name[64];
    pictureName(w, name, sizeof name);
    webSetPictureLabel(name);
}

void showSurface(WebHost& h, const DisplayServices& ds) {
    if (h.shownOnce && h.shownGeneration == ds.surfaceGeneration)
        return;
    showPicture(h, ds.surface);
    if (h.controls.recording())
        putRecordingSurface(h, ds.surface);
    h.shownGeneration = ds.surfaceGeneration;
    h.shownOnce = true;
}

void reportProgress(const WebHost& h) {
    webReportProgress(static_cast<double>(h.pollCount), static_cast<double>(h.waitCount));
}

// Show the picture and let the browser paint and deliver keys until its next frame.
void giveTurn(WebHost& h, const DisplayServices& ds) {
    showSurface(h, ds);
    reportProgress(h);
    webWaitForFrame();
    beginTurn(h.pacing, emscripten_get_now());
}

// The end of a run's turn: frames pass until the pace has earned the next step.
void giveRunTurn(WebHost& h, const DisplayServices& ds) {
    do {
        giveTurn(h, ds);
    } while (!turnHasCredit(h.pacing) && !ds.breakRequested.load());
}

// The text of the screen, for assistive technology: once a screen stands (at its first poll,
// which a page passed at once still has) and at every wait for a key.
void tellScreen(WebHost& h, const DisplayServices& ds) {
    h.screenTold = true;
    if (h.textOnce && h.textGeneration == ds.surfaceGeneration)
        return;
    TextSpan margin;
    readScreenText(ds.surface, h.screenText, &margin);
    webShowScreenText(h.screenText.data(), static_cast<int>(h.screenText.size()),
                      static_cast<int>(margin.begin), static_cast<int>(margin.end));
    h.textGeneration = ds.surfaceGeneration;
    h.textOnce = true;
}

// A walk the controls asked for: the screen it leads to from here, if any, replaces this one.
// Keys typed before it belonged to the screen left. Not once the program is closing.
void takeWalkRequest(WebHost& h, DisplayServices& ds) {
    if (!h.walkRequest)
        return;
    const WalkKey key = *std::exchange(h.walkRequest, std::nullopt);
    if (h.closing || ds.breakRequested.load() || ds.mode != DisplayMode::graphics)
        return;
    const std::optional<ScreenJump> to = h.programSide.walk(key);
    if (!to)
        return;
    ds.keys.clear();
    h.heldRun = 0;
    h.stepsGranted = 0;
    throw *to;
}

void takeBetweenTurns(WebHost& h, DisplayServices& ds) {
    if (h.betweenTurns)
        h.betweenTurns(ds);
}

}  // namespace

void putRecordingSurface(WebHost& h, const Surface& surface) {
    static const PaletteWords colours = paletteRgba();
    for (std::size_t i = 0; i < surface.size(); ++i)
        h.rgba[i] = colours[surface[i] & (colourCount - 1)];
    webPutSurface(h.rgba.data(), static_cast<int>(h.rgba.size() * sizeof(std::uint32_t)));
}

ShownPosition positionNow(const WebHost& h) {
    const Whereabouts& w = h.programSide.where();
    ShownPosition p{w.screen, w.sequence, w.sequenceCount, w.simTime != nullptr ? *w.simTime : 0.0,
                    w.endTime};
    p.runsEnded = h.runsEnded;
    p.endedRun = h.endedRun;
    p.endedAt = h.endedAt;
    if (h.controls.readoutShown() && w.screen == Whereabouts::Screen::run && h.live.begun()) {
        p.hasConserved = true;
        p.conservedAtStart = h.live.conservedAtStart();
        p.conservedNow = h.live.conservedNow(w);
    }
    return p;
}

namespace {

// After a step: its events to the controls, and the status asked for again at once so that
// they are said in their turn (nothing is written here, in the run loop).
void followStep(WebHost& h) {
    const Whereabouts& w = h.programSide.where();
    if (w.screen != Whereabouts::Screen::run || w.simTime == nullptr ||
        *w.simTime == h.followedTime)
        return;
    h.followedTime = *w.simTime;
    const bool sounding = h.controls.soundOn();
    const std::span<const Event> fresh = h.live.afterStep(w, h.controls.describing() || sounding);
    if (!sounding) {
        h.soundBegun = false;
    } else {
        if (!h.soundBegun)
            h.sound.put(h.live.soundStart());
        h.soundBegun = true;
        h.sound.put(h.live.soundStep(w, h.pacing.stepsPerSecond, !fresh.empty()));
    }
    if (fresh.empty())
        return;
    const ControlsTime now = webNow();
    for (const Event& e : fresh)
        h.controls.runEvent(e, now);
    webStatusAgainIn(0);
}

}  // namespace

ControlsTime webNow() {
    return ControlsTime(std::chrono::duration_cast<ControlsClock::duration>(
        std::chrono::duration<double, std::milli>(emscripten_get_now())));
}

WebHost::WebHost(const WebSettings& settings)
    : controls(settings.controls), programSide(settings.loop) {
    pacing.stepsPerSecond = settings.controls.stepsPerSecond;
    screenText.reserve(screenTextMaxBytes);
    rgba.assign(static_cast<std::size_t>(surfaceWidth) * surfaceHeight, 0xff000000u);
    fourByThree.assign(static_cast<std::size_t>(fourByThreeWidth(2)) * fourByThreeRows(2), 0u);
    beginTurn(pacing, emscripten_get_now());
    connectWebPage(*this);
}

const char* WebHost::enterGraphics(DisplayServices& ds) {
    if (webCanvasReady(surfaceWidth, surfaceHeight) == 0)
        return "the page has no canvas with id \"screen\"";
    shownOnce = false;
    textOnce = false;
    showSurface(*this, ds);
    return nullptr;
}

void WebHost::atPoll(DisplayServices& ds) {
    ++pollCount;
    followStep(*this);
    if (!screenTold)
        tellScreen(*this, ds);
    takeWalkRequest(*this, ds);
    if (paused) {
        // Held here, the page still paints and takes keys: they wait in the queue. A step
        // granted while paused is this poll's.
        while (paused && !ds.breakRequested.load()) {
            if (stepsGranted > 0) {
                --stepsGranted;
                break;
            }
            showSurface(*this, ds);
            reportProgress(*this);
            restUntilWoken();
            takeWalkRequest(*this, ds);
        }
        beginTurn(pacing, emscripten_get_now());
    } else if (pollEndsTurn(pacing, emscripten_get_now())) {
        giveRunTurn(*this, ds);
    }
    takeBetweenTurns(*this, ds);
}

void WebHost::waitForInput(DisplayServices& ds) {
    ++waitCount;
    showSurface(*this, ds);
    tellScreen(*this, ds);
    reportProgress(*this);
    takeWalkRequest(*this, ds);
    if (programSide.loopDeadline() != ControlsTime::max() && !closing) {
        // With the loop the credits wait no longer than the idle time, then start again.
        constexpr int idleLook_ms = 100;
        while (ds.keys.empty() && !ds.breakRequested.load()) {
            if (programSide.loopIdleOver(webNow())) {
                ds.keys.clear();
                throw ScreenJump{Whereabouts::Screen::title, 0};
            }
            emscripten_sleep(idleLook_ms);
            takeWalkRequest(*this, ds);
            takeBetweenTurns(*this, ds);
        }
    } else if (!ds.breakRequested.load() && ds.keys.empty()) {
        // A break or a key that came during the poll before is taken at once.
        restUntilWoken();
    }
    takeWalkRequest(*this, ds);
    beginTurn(pacing, emscripten_get_now());
    takeBetweenTurns(*this, ds);
}

// A run's end held: the page paints and takes keys, which wait for the next screen, until
// the controls let it go on (Pause, Alt+P or Alt+Right), a walk leads elsewhere or the break
// comes.
void WebHost::screenShown(DisplayServices& ds, const Whereabouts& w) {
    const ControlsTime now = webNow();
    programSide.shown(w, now);
    if (w.screen == Whereabouts::Screen::run) {
        live.begin(w, ds.worldWindow);
        followedTime = -1;
        soundBegun = false;
    } else if (w.screen == Whereabouts::Screen::runEnded) {
        ++runsEnded;
        endedRun = w.sequence;
        endedAt = w.simTime != nullptr ? *w.simTime : 0.0;
    }
    tellPicture(w);
    screenTold = false;
    heldRun = w.screen == Whereabouts::Screen::runEnded && controls.holding() ? w.sequence : 0;
    controls.shown(positionNow(*this), heldRun, now);
    tellStatus(*this);
    if (heldRun == 0)
        return;
    while (heldRun != 0 && !ds.breakRequested.load()) {
        showSurface(*this, ds);
        reportProgress(*this);
        restUntilWoken();
        takeWalkRequest(*this, ds);
        takeBetweenTurns(*this, ds);
    }
    heldRun = 0;
    controls.shown(positionNow(*this), 0, webNow());
    tellStatus(*this);
    beginTurn(pacing, emscripten_get_now());
}

void WebHost::pauseBeforeClosingPrompt(DisplayServices& ds) {
    closing = true;
    showSurface(*this, ds);
    emscripten_sleep(closingPause_ms);
    beginTurn(pacing, emscripten_get_now());
}

void WebHost::reportError(std::string_view message) {
    lastError.assign(message);
    webReportError(message.data(), static_cast<int>(message.size()));
}

// Giving the display back: the last picture stays on the canvas and the keys go back to the
// browser.
void WebHost::restoreDisplay(DisplayServices& ds) {
    showSurface(*this, ds);
    detachWebKeyboard();
}

void restUntilWoken() {
    webWaitForWake();
}

void announceWebEnd(WebHost& host, int status) {
    reportProgress(host);
    webReportEnd(status);
}

}  // namespace threebody
