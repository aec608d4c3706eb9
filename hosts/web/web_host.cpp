// The browser host's glue: the canvas, the keyboard events, the page's buttons and query
// parameters, and the turns the program gives the browser through Asyncify. Browser build
// only.

#include "web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <utility>

#include "display/four_by_three.h"
#include "interactive/classroom.h"
#include "interactive/fit.h"
#include "interactive/palette_words.h"
#include "interactive/playback.h"

// The page's side, in library.js.
extern "C" {
int webCanvasReady(int width, int height);
void webPutSurface(const void* rgba, int byteCount);
void webApplyLayout(int width, int height, int enlargedWidth, int enlargedHeight, int linear,
                    double devicePixelRatio);
void webWaitForFrame();
void webReportProgress(double polls, double waits);
void webReportEnd(int status);
void webReportError(const char* text, int length);
int webQueryParameter(const char* name, char* buffer, int size);
void webReportPlayback(int paused, const char* paceText, int news);
void webShowNews(const char* text, int length, int error);
void webWaitForWake();
void webWake();
int webPictureHasFocus();
void webShowScreenText(const char* text, int length);
void webSetPictureLabel(const char* text);
void webOpenStory();
void webToggleFullScreen();
void webSavePicture(const void* rgba, int width, int height);
void webToggleRecording();
void webReportClassroom(int screen, int heldRun, int hold, int readoutOn, const char* readout);
void webToggleKeys();
}

namespace threebody {
namespace {

// How long the break exit shows its texts before it listens for the closing key.
constexpr int closingPause_ms = 500;

void tellRun(const WebHost& h) {
    char label[64];
    runLabel(h.runLabel, label, sizeof label);
    webSetPictureLabel(label);
}

void showSurface(WebHost& h, const DisplayServices& ds) {
    if (h.shownOnce && h.shownGeneration == ds.surfaceGeneration)
        return;
    static const PaletteWords colours = paletteRgba();
    for (std::size_t i = 0; i < ds.surface.size(); ++i)
        h.rgba[i] = colours[ds.surface[i] & (colourCount - 1)];
    webPutSurface(h.rgba.data(), static_cast<int>(h.rgba.size() * sizeof(std::uint32_t)));
    h.shownGeneration = ds.surfaceGeneration;
    h.shownOnce = true;
}

// Show the picture and let the browser paint and deliver keys until its next frame.
void giveTurn(WebHost& h, const DisplayServices& ds) {
    showSurface(h, ds);
    webReportProgress(static_cast<double>(h.pollCount), static_cast<double>(h.waitCount));
    webWaitForFrame();
    beginTurn(h.pacing, emscripten_get_now());
}

// The text and the picture's name, for assistive technology, when a page stands.
void tellScreen(WebHost& h, const DisplayServices& ds) {
    if (h.textOnce && h.textGeneration == ds.surfaceGeneration)
        return;
    readScreenText(ds.surface, h.screenText);
    webShowScreenText(h.screenText.data(), static_cast<int>(h.screenText.size()));
    h.textGeneration = ds.surfaceGeneration;
    h.textOnce = true;
}

// The classroom controls' states, for the page's status line and its buttons.
void reportClassroom(const WebHost& h) {
    webReportClassroom(static_cast<int>(h.where.screen), h.heldRun, h.hold ? 1 : 0,
                       h.readout ? 1 : 0, h.readoutShown.c_str());
}

// The read-out, rewritten at most four times a second; forced, at once (paused, after steps).
void updateReadout(WebHost& h, bool force) {
    if (!h.readout)
        return;
    const double now = emscripten_get_now();
    if (!force && now - h.readoutWritten_ms <
                      std::chrono::duration<double, std::milli>(readoutInterval).count())
        return;
    h.readoutWritten_ms = now;
    // Written into a string reserved at start and swapped with the one shown: this runs
    // within the run loop, which allocates nothing.
    writeReadoutText(h.where, h.where.simTime != nullptr ? *h.where.simTime : 0.0,
                     h.pacing.stepsPerSecond, h.readoutWritten);
    if (h.readoutWritten == h.readoutShown)
        return;
    h.readoutShown.swap(h.readoutWritten);
    reportClassroom(h);
}

// A walk key from the page: the screen it leads to from here, if any, replaces this one.
// Keys typed before it belonged to the screen left. Not once the program is closing.
void takeWalkRequest(WebHost& h, DisplayServices& ds) {
    if (h.walkRequest < 0)
        return;
    const int key = std::exchange(h.walkRequest, -1);
    if (h.closing || ds.breakRequested.load() || ds.mode != DisplayMode::graphics)
        return;
    const std::optional<ScreenJump> to = walkTarget(h.where, static_cast<WalkKey>(key));
    if (!to)
        return;
    ds.keys.clear();
    h.heldRun = 0;
    h.stepsGranted = 0;
    throw *to;
}

using Millis = std::chrono::duration<double, std::milli>;

// The end of a run's turn: frames pass until the pace has earned the next step.
void giveRunTurn(WebHost& h, const DisplayServices& ds) {
    do {
        giveTurn(h, ds);
    } while (!turnHasCredit(h.pacing) && !ds.breakRequested.load());
}

// The layer and host that the page's keys and buttons reach while the program runs: the
// buttons call in from the page with nothing of their own to say which; there is one program
// on a page.
DisplayServices* attachedDisplay = nullptr;
WebHost* attachedHost = nullptr;

// What the page's playback news says happened: the pause changed, or the pace.
enum PlaybackNews { noNews = 0, pauseNews = 1, paceNews = 2 };

void reportPlayback(const WebHost& h, PlaybackNews news) {
    const std::string pace = paceText(h.pacing.stepsPerSecond);
    webReportPlayback(h.paused ? 1 : 0, pace.c_str(), news);
}

void setPace(WebHost& h, long long stepsPerSecond) {
    h.pacing.stepsPerSecond = stepsPerSecond;
    // Credit earned at the old pace is not spent at the new one.
    h.pacing.credit = std::min(h.pacing.credit, 1.0);
    reportPlayback(h, paceNews);
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void* userData) {
    DisplayServices& ds = *static_cast<DisplayServices*>(userData);
    const BrowserKeyAction action =
        mapBrowserKey({e->key, e->code, e->ctrlKey != 0, e->altKey != 0, e->shiftKey != 0,
                       e->metaKey != 0, e->repeat != 0, webPictureHasFocus() != 0});
    if (action.kind == BrowserKeyKind::breakChord) {
        // The break ends a pause too, so that the program can take it at once.
        if (attachedHost && attachedHost->paused) {
            attachedHost->paused = false;
            reportPlayback(*attachedHost, pauseNews);
        }
        requestBreak(ds);
    } else if (action.kind == BrowserKeyKind::keystroke) {
        deliverKey(ds, action.keystroke);
    } else if (action.kind == BrowserKeyKind::hostKey && attachedHost) {
        applyHostKey(*attachedHost, action.hostKey);
    }
    if (action.kind != BrowserKeyKind::ignored)
        webWake();
    return action.preventDefault ? EM_TRUE : EM_FALSE;
}

}  // namespace

WebHost::WebHost() {
    screenText.reserve(screenTextMaxBytes);
    readoutShown.reserve(readoutTextMaxBytes);
    readoutWritten.reserve(readoutTextMaxBytes);
    rgba.assign(static_cast<std::size_t>(surfaceWidth) * surfaceHeight, 0xff000000u);
    fourByThree.assign(static_cast<std::size_t>(fourByThreeWidth(2)) * fourByThreeRows(2), 0u);
    beginTurn(pacing, emscripten_get_now());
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
    takeWalkRequest(*this, ds);
    updateReadout(*this, false);
    if (paused) {
        // Held here, the page still paints and takes keys: they wait in the queue. A step
        // granted while paused is this poll's.
        while (paused && !ds.breakRequested.load()) {
            if (stepsGranted > 0) {
                --stepsGranted;
                break;
            }
            updateReadout(*this, true);
            showSurface(*this, ds);
            webReportProgress(static_cast<double>(pollCount), static_cast<double>(waitCount));
            restUntilWoken();
            takeWalkRequest(*this, ds);
        }
        beginTurn(pacing, emscripten_get_now());
    } else if (pollEndsTurn(pacing, emscripten_get_now())) {
        giveRunTurn(*this, ds);
    }
    if (betweenTurns)
        betweenTurns(ds);
}

void WebHost::waitForInput(DisplayServices& ds) {
    ++waitCount;
    showSurface(*this, ds);
    tellScreen(*this, ds);
    webReportProgress(static_cast<double>(pollCount), static_cast<double>(waitCount));
    takeWalkRequest(*this, ds);
    updateReadout(*this, true);
    if (loop && where.screen == Whereabouts::Screen::credits && !closing) {
        // With the loop the credits wait no longer than the idle time, then start again.
        constexpr int idleLook_ms = 100;
        while (ds.keys.empty() && !ds.breakRequested.load()) {
            if (loopIdleOver(Millis(creditsShown_ms), Millis(emscripten_get_now()))) {
                ds.keys.clear();
                throw ScreenJump{Whereabouts::Screen::title, 0};
            }
            emscripten_sleep(idleLook_ms);
            takeWalkRequest(*this, ds);
            if (betweenTurns)
                betweenTurns(ds);
        }
    } else if (!ds.breakRequested.load() && ds.keys.empty()) {
        // A break or a key that came during the poll before is taken at once.
        restUntilWoken();
    }
    takeWalkRequest(*this, ds);
    beginTurn(pacing, emscripten_get_now());
    if (betweenTurns)
        betweenTurns(ds);
}

// A run's end held: the page paints and takes keys, which wait for the next screen, until
// Pause, Alt+P or Alt+Right goes on, a walk key leads elsewhere or the break comes.
void WebHost::screenShown(DisplayServices& ds, const Whereabouts& w) {
    where = w;
    if (noteScreen(runLabel, w))
        tellRun(*this);
    if (w.screen == Whereabouts::Screen::credits)
        creditsShown_ms = emscripten_get_now();
    updateReadout(*this, true);
    reportClassroom(*this);
    if (w.screen != Whereabouts::Screen::runEnded || !hold)
        return;
    heldRun = w.sequence;
    reportClassroom(*this);
    while (heldRun != 0 && !ds.breakRequested.load()) {
        showSurface(*this, ds);
        webReportProgress(static_cast<double>(pollCount), static_cast<double>(waitCount));
        restUntilWoken();
        takeWalkRequest(*this, ds);
        if (betweenTurns)
            betweenTurns(ds);
    }
    heldRun = 0;
    reportClassroom(*this);
    beginTurn(pacing, emscripten_get_now());
}

void WebHost::pauseBeforeClosingPrompt(DisplayServices& ds) {
    closing = true;
    showSurface(*this, ds);
    emscripten_sleep(closingPause_ms);
    beginTurn(pacing, emscripten_get_now());
}

void WebHost::reportError(std::string_view message) {
    webReportError(message.data(), static_cast<int>(message.size()));
}

// Giving the display back: the last picture stays on the canvas and the keys go back to the
// browser.
void WebHost::restoreDisplay(DisplayServices& ds) {
    showSurface(*this, ds);
    detachWebKeyboard();
}

// The page's canvas for an area of the page, in device pixels: the window host's sharp fit.
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyLayout(int areaWidth_px, int areaHeight_px,
                                                     double devicePixelRatio) {
    const PictureFit fit = fitPicture(areaWidth_px, areaHeight_px, PictureFilter::sharp);
    if (fit.destination.w == 0)
        return;
    webApplyLayout(fit.destination.w, fit.destination.h, fit.enlargedWidth_px,
                   fit.enlargedHeight_px, fit.linear ? 1 : 0, devicePixelRatio);
}

void applyHostKey(WebHost& h, HostKey key) {
    switch (key) {
        case HostKey::pause:
            if (h.heldRun != 0) {
                h.heldRun = 0;
                reportClassroom(h);
                break;
            }
            h.paused = !h.paused;
            reportPlayback(h, pauseNews);
            break;
        case HostKey::hold:
            h.hold = !h.hold;
            if (!h.hold)
                h.heldRun = 0;
            reportClassroom(h);
            showWebNews(h.hold ? "holding each run's end" : "not holding run ends");
            break;
        case HostKey::back:
            h.walkRequest = static_cast<int>(WalkKey::back);
            break;
        case HostKey::forward:
            // Forward from a held end is going on: the next page either way.
            if (h.heldRun != 0) {
                h.heldRun = 0;
                reportClassroom(h);
            } else {
                h.walkRequest = static_cast<int>(WalkKey::forward);
            }
            break;
        case HostKey::toTitle:
            h.walkRequest = static_cast<int>(WalkKey::title);
            break;
        case HostKey::step:
            if (h.paused && h.where.screen == Whereabouts::Screen::run)
                h.stepsGranted = pausedStepCount(h.pacing.stepsPerSecond);
            break;
        case HostKey::readout:
            h.readout = !h.readout;
            h.readoutShown.clear();
            h.readoutWritten_ms = -1e9;
            updateReadout(h, true);
            reportClassroom(h);
            break;
        case HostKey::keyPanel:
            webToggleKeys();
            break;
        case HostKey::slower:
            h.pace = slowerPace(h.pace);
            setPace(h, stepsPerSecondOf(h.pace));
            break;
        case HostKey::faster:
            h.pace = fasterPace(h.pace);
            setPace(h, stepsPerSecondOf(h.pace));
            break;
        case HostKey::startingPace:
            h.pace = startingPace(h.startingStepsPerSecond);
            setPace(h, stepsPerSecondOf(h.pace));
            break;
        case HostKey::savePicture:
            if (attachedDisplay) {
                drawFourByThree(attachedDisplay->surface, 2, h.fourByThree.data());
                webSavePicture(h.fourByThree.data(), fourByThreeWidth(2), fourByThreeRows(2));
            }
            break;
        case HostKey::record:
            webToggleRecording();
            break;
        case HostKey::openStory:
            webOpenStory();
            break;
        case HostKey::fullScreen:
            webToggleFullScreen();
            break;
        case HostKey::none:
            break;
    }
}

// The page's buttons: a host key by its number, and a key typed for the program (a tap is a
// space, the C and N buttons their letters). Nothing once the program has ended.
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyHostKey(int key) {
    if (attachedHost && key > 0 && key <= lastHostKey) {
        applyHostKey(*attachedHost, static_cast<HostKey>(key));
        webWake();
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void threebodyTypeKey(int code) {
    if (attachedDisplay && code > 0 && code < 128) {
        deliverKey(*attachedDisplay, ordinaryKey(static_cast<std::uint8_t>(code)));
        webWake();
    }
}

// The window's title for what the page's status line says, so that the tab reads as the
// window would. The page writes the news into threebodyTextBuffer first.
namespace {
char textBuffer[256];
std::string titleText;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE char* threebodyTextBuffer() {
    return textBuffer;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* threebodyTitleWith() {
    textBuffer[sizeof textBuffer - 1] = 0;
    titleText = titleWith(textBuffer);
    return titleText.c_str();
}

void attachWebKeyboard(WebHost& host, DisplayServices& ds) {
    attachedDisplay = &ds;
    attachedHost = &host;
    reportPlayback(*attachedHost, noNews);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &ds, EM_TRUE, onKeyDown);
}

void detachWebKeyboard() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    if (attachedHost)
        attachedHost->paused = false;
    attachedDisplay = nullptr;
    attachedHost = nullptr;
}

namespace {

std::string queryParameter(const char* name) {
    char buffer[32] = {};
    const int found = webQueryParameter(name, buffer, sizeof buffer);
    if (found == 0)
        return {};
    // Longer than any rate or sequence number: kept whole it would not be one either.
    if (found < 0)
        return "(too long)";
    return buffer;
}

}  // namespace

std::string webRateParameter() {
    return queryParameter("rate");
}

std::string webStartParameter() {
    return queryParameter("start");
}

bool webHoldParameter() {
    return queryParameter("hold") == "1";
}

bool webLoopParameter() {
    return queryParameter("loop") == "1";
}

void showWebNews(std::string_view news, NewsKind kind) {
    webShowNews(news.data(), static_cast<int>(news.size()), static_cast<int>(kind));
}

void restUntilWoken() {
    webWaitForWake();
}

void announceWebEnd(WebHost& host, int status) {
    webReportProgress(static_cast<double>(host.pollCount), static_cast<double>(host.waitCount));
    webReportEnd(status);
}

}  // namespace threebody
