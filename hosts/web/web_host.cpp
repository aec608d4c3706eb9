// The browser host's glue: the canvas, the keyboard events, the page's buttons and query
// parameters, and the turns the program gives the browser through Asyncify. Browser build
// only.

#include "web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "interactive/fit.h"
#include "interactive/four_by_three.h"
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
}

namespace threebody {
namespace {

// How long the break exit shows its texts before it listens for the closing key.
constexpr int closingPause_ms = 500;

void tellRun(const WebHost& h) {
    char label[64];
    runLabel(h.runWatch, label, sizeof label);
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
    if (noteRunWait(h.runWatch))
        tellRun(h);
    if (h.textOnce && h.textGeneration == ds.surfaceGeneration)
        return;
    readScreenText(ds.surface, h.screenText);
    webShowScreenText(h.screenText.data(), static_cast<int>(h.screenText.size()));
    h.textGeneration = ds.surfaceGeneration;
    h.textOnce = true;
}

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
    rgba.assign(static_cast<std::size_t>(surfaceWidth) * surfaceHeight, 0xff000000u);
    fourByThree.assign(static_cast<std::size_t>(fourByThreeWidth(2)) * fourByThreeRows(2), 0u);
    beginTurn(pacing, emscripten_get_now());
}

const char* WebHost::enterGraphics(DisplayServices& ds) {
    if (webCanvasReady(surfaceWidth, surfaceHeight) == 0)
        return "the page has no canvas with id \"screen\"";
    shownOnce = false;
    showSurface(*this, ds);
    return nullptr;
}

void WebHost::atPoll(DisplayServices& ds) {
    ++pollCount;
    if (noteRunPoll(runWatch))
        tellRun(*this);
    if (paused) {
        // Held here, the page still paints and takes keys: they wait in the queue.
        while (paused && !ds.breakRequested.load()) {
            showSurface(*this, ds);
            webReportProgress(static_cast<double>(pollCount), static_cast<double>(waitCount));
            restUntilWoken();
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
    restUntilWoken();
    beginTurn(pacing, emscripten_get_now());
    if (betweenTurns)
        betweenTurns(ds);
}

void WebHost::pauseBriefly(DisplayServices& ds) {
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
            h.paused = !h.paused;
            reportPlayback(h, pauseNews);
            break;
        case HostKey::slower:
            setPace(h, slowerPace(h.pacing.stepsPerSecond));
            break;
        case HostKey::faster:
            setPace(h, fasterPace(h.pacing.stepsPerSecond));
            break;
        case HostKey::startingPace:
            setPace(h, h.startingStepsPerSecond);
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
