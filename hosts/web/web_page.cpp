// The page's side of the browser host: its keyboard events and buttons, given to the one
// controller of the host-side controls, what the controller asks carried out (the pace, the
// pause, a walk, a picture saved, a recording, the Keys dialog), and what the page shows of it:
// the status line, the tab's title, the bar. Browser build only.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>
#include <string>

#include "display/four_by_three.h"
#include "interactive/classroom.h"
#include "interactive/fit.h"
#include "interactive/playback.h"
#include "web/web_calls.h"
#include "web/web_host.h"

namespace threebody {
namespace {

// The layer and host that the page's keys and buttons reach while the program runs: the
// buttons call in from the page with nothing of their own to say which; there is one program
// on a page. The host stays known once the program has ended, for what the page still says.
DisplayServices* attachedDisplay = nullptr;
WebHost* attachedHost = nullptr;
WebHost* pageHost = nullptr;

void reportPlayback(const WebHost& h) {
    const std::string pace = paceText(h.controls.stepsPerSecond());
    webReportPlayback(h.controls.paused() ? 1 : 0, pace.c_str());
}

// The read-out as the controls wrote it last (the status line has just been told), with the
// conserved quantities in a run.
std::string readoutNow(const WebHost& h) {
    return h.controls.readoutShown() ? h.controls.readout() : std::string();
}

void reportClassroom(WebHost& h) {
    webReportClassroom(h.heldRun, h.controls.holding() ? 1 : 0, readoutNow(h).c_str());
}

// The Describe and Sound buttons, the run's events in the Text view (the lines not listed
// yet), and each new announcement of what the bodies do, said once.
void reportDescription(WebHost& h) {
    const std::span<const Event> events = h.controls.runEvents();
    if (events.size() < h.eventsListed)
        h.eventsListed = 0;  // a new run
    std::string lines;
    char t[32];
    for (std::size_t i = h.eventsListed; i < events.size(); ++i) {
        std::snprintf(t, sizeof t, "t %.2f  ", events[i].t);
        lines += t;
        lines += events[i].sentence();
        lines += '\n';
    }
    webReportDescription(h.controls.describing() ? 1 : 0, h.controls.soundOn() ? 1 : 0,
                         lines.c_str(), static_cast<int>(h.eventsListed));
    h.eventsListed = events.size();
    if (h.controls.announcementCount() != h.announcementsSaid) {
        h.announcementsSaid = h.controls.announcementCount();
        webAnnounceEvents(h.controls.lastAnnouncement().c_str());
    }
}

// What has come to stand or is news since the page last spoke: said once each. The read-out
// and the recording's clock change by themselves and are not said; the read-out is said when
// it is asked for.
void speak(WebHost& h, const Messages& m, bool newsShown) {
    // What the bodies do has its own live region (reportDescription).
    const bool described =
        h.controls.announcementCount() != 0 && m.news == h.controls.lastAnnouncement();
    if (newsShown && !described && (m.news != h.spokenNews || m.newsUntil != h.spokenNewsUntil)) {
        webAnnounce(m.news.c_str());
        h.spokenNews = m.news;
        h.spokenNewsUntil = m.newsUntil;
    }
    if (h.controls.paused() && !h.spokenPaused)
        webAnnounce("paused");
    h.spokenPaused = h.controls.paused();
    if (h.heldRun != 0 && h.heldRun != h.spokenHeldRun)
        webAnnounce(heldText(h.heldRun).c_str());
    h.spokenHeldRun = h.heldRun;
    const bool caps = h.capsLock && capsLockMatters(h.programSide.where());
    if (caps && !h.spokenCapsLock)
        webAnnounce(capsLockText);
    h.spokenCapsLock = caps;
}

// What the controls ask of the host after a key or an event.
void carryOut(WebHost& h, const HostActions& a) {
    if (a.pace) {
        h.pacing.stepsPerSecond = *a.pace;
        // Credit earned at the old pace is not spent at the new one.
        h.pacing.credit = std::min(h.pacing.credit, 1.0);
    }
    if (a.paused) {
        h.paused = *a.paused;
        // The pause's own word takes over from older news on the status line.
        h.newsTakenOver = h.controls.messages().newsUntil;
    }
    if (a.goOn || (a.hold && !*a.hold))
        h.heldRun = 0;
    if (a.walk)
        h.walkRequest = *a.walk;
    if (a.stepsGranted > 0)
        h.stepsGranted += a.stepsGranted;
    if (a.savePicture && attachedDisplay) {
        drawFourByThree(attachedDisplay->surface, 2, h.fourByThree.data());
        webSavePicture(h.fourByThree.data(), fourByThreeWidth(2), fourByThreeRows(2));
    }
    if (a.startRecording)
        webStartRecording();
    if (a.stopRecording)
        webStopRecording();
    if (a.fullScreen)
        webToggleFullScreen();
    if (a.openStory)
        webOpenStory();
    if (a.redraw)
        webShowKeys(h.controls.keyPanelShown() ? 1 : 0);
    reportPlayback(h);
    tellStatus(h);
}

// Keys typed into the picture go to the program; the closing prompt takes one wherever the
// focus is, as it asks for any key.
bool pictureTakesKeys() {
    return webPictureHasFocus() != 0 || (attachedHost && attachedHost->closing);
}

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void* userData) {
    DisplayServices& ds = *static_cast<DisplayServices*>(userData);
    const BrowserKeyAction action =
        mapBrowserKey({e->key, e->code, e->ctrlKey != 0, e->altKey != 0, e->shiftKey != 0,
                       e->metaKey != 0, e->repeat != 0, pictureTakesKeys()});
    if (action.kind == BrowserKeyKind::breakChord) {
        // The break ends a pause too, so that the program can take it at once.
        if (attachedHost)
            carryOut(*attachedHost, attachedHost->controls.breakChord(webNow()));
        requestBreak(ds);
    } else if (action.kind == BrowserKeyKind::keystroke) {
        // Esc and Page Down are the controls' first: full screen, the presenter's keys.
        const bool toProgram = action.hostsFirst == HostKey::none || attachedHost == nullptr ||
                               pressHostKey(*attachedHost, action.hostsFirst, e->repeat != 0);
        if (toProgram)
            deliverKey(ds, action.keystroke);
    } else if (action.kind == BrowserKeyKind::hostKey && attachedHost) {
        pressHostKey(*attachedHost, action.hostKey, e->repeat != 0);
    }
    if (action.kind != BrowserKeyKind::ignored)
        webWake();
    return action.preventDefault ? EM_TRUE : EM_FALSE;
}

// The text the page hands over for news, written into textBuffer first.
char textBuffer[2048];

}  // namespace

void connectWebPage(WebHost& host) {
    pageHost = &host;
}

bool pressHostKey(WebHost& h, HostKey key, bool repeat) {
    // The key acts on where the program stands now: the read-out it asks for is of now.
    const ControlsTime now = webNow();
    h.controls.shown(positionNow(h), h.heldRun, now);
    // The dialog may have been closed by Esc since: the controls learn it first.
    if (key == HostKey::keyPanel && (webKeysOpen() != 0) != h.controls.keyPanelShown())
        h.controls.press(HostKey::keyPanel, false, now);
    const HostActions a = h.controls.press(key, repeat, now);
    carryOut(h, a);
    if (key == HostKey::readout && h.controls.readoutShown())
        webAnnounce(readoutNow(h).c_str());
    return a.toProgram;
}

// The status line shows news while it lasts, else what stands; the tab shows what stands, or
// a new pace while it is news, never an error; once the program has ended nothing stands.
void tellStatus(WebHost& h) {
    const ControlsTime now = webNow();
    const bool running = attachedHost == &h;
    const std::string& title = h.controls.title(now);
    const std::string prefix = std::string(programTitle) + " \u2014 ";
    const std::string message = title.starts_with(prefix) ? title.substr(prefix.size()) : "";
    const Messages& m = h.controls.messages();
    const bool live = !m.news.empty() && now < m.newsUntil && h.newsTakenOver != m.newsUntil;
    const bool error = live && m.newsUntil == ControlsTime::max();
    const std::string standing = running ? h.controls.standingState(now) : std::string();
    const bool paceNews = live && m.news == paceText(h.controls.stepsPerSecond());
    const std::string tab = titleWith(paceNews ? m.news : standing);
    webShowStatus(live ? m.news.c_str() : standing.c_str(), error ? 1 : 0, tab.c_str(),
                  message.c_str());
    const ControlsTime next = h.controls.nextTitleChange(now);
    webStatusAgainIn(next == ControlsTime::max()
                         ? -1.0
                         : std::chrono::duration<double, std::milli>(next - now).count());
    reportClassroom(h);
    speak(h, m, live);
    reportDescription(h);
}

void attachWebKeyboard(WebHost& host, DisplayServices& ds) {
    attachedDisplay = &ds;
    attachedHost = &host;
    reportPlayback(host);
    tellStatus(host);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &ds, EM_TRUE, onKeyDown);
}

void detachWebKeyboard() {
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, EM_TRUE, nullptr);
    WebHost* h = attachedHost;
    attachedDisplay = nullptr;
    attachedHost = nullptr;
    if (h == nullptr)
        return;
    // The program has ended: nothing holds it, and its run's time is gone.
    const ControlsTime now = webNow();
    if (h->controls.paused())
        carryOut(*h, h->controls.breakChord(now));
    h->heldRun = 0;
    h->programSide.shown(Whereabouts{}, now);
    h->controls.shown(ShownPosition{}, 0, now);
    reportPlayback(*h);
    tellStatus(*h);
}

}  // namespace threebody

using namespace threebody;

// The page's buttons: a host key by its number in the table, and a key typed for the program
// (a tap is a space, the C and N buttons their letters). Nothing once the program has ended.
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyHostKey(int number) {
    const HostKey key = static_cast<HostKey>(number);
    if (attachedHost && number > 0 && hostKeyEntry(key) != nullptr) {
        pressHostKey(*attachedHost, key, false);
        webWake();
    }
}

extern "C" EMSCRIPTEN_KEEPALIVE void threebodyTypeKey(int code) {
    if (attachedDisplay && code > 0 && code < 128) {
        deliverKey(*attachedDisplay, ordinaryKey(static_cast<std::uint8_t>(code)));
        webWake();
    }
}

// The page's audio: frames frames of the run's sound from the steps the program has taken,
// handed to the page's audio block (webPlaySound) interleaved left and right.
constexpr int soundBufferFrames = 4096;
float soundBuffer[2 * soundBufferFrames];

extern "C" EMSCRIPTEN_KEEPALIVE int threebodySound(int frames) {
    const int n = std::clamp(frames, 0, soundBufferFrames);
    if (pageHost == nullptr)
        std::fill(soundBuffer, soundBuffer + 2 * n, 0.0f);
    else
        pageHost->sound.render(soundBuffer, static_cast<std::size_t>(n));
    webPlaySound(soundBuffer, n);
    return n;
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* threebodyHostKeyTable() {
    static const std::string table = hostKeyTableJson();
    return table.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE char* threebodyTextBuffer() {
    return textBuffer;
}

extern "C" EMSCRIPTEN_KEEPALIVE int threebodyTextBufferSize() {
    return static_cast<int>(sizeof textBuffer);
}

// News from the page (a saved file, a story read) or an error (error 1), in textBuffer: the
// controls time it as every other message.
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyNews(int error) {
    textBuffer[sizeof textBuffer - 1] = 0;
    if (pageHost == nullptr)
        return;
    if (error != 0)
        pageHost->controls.error(textBuffer, webNow());
    else
        pageHost->controls.news(textBuffer, webNow());
    tellStatus(*pageHost);
}

extern "C" EMSCRIPTEN_KEEPALIVE void threebodyCapsLock(int on) {
    if (pageHost == nullptr)
        return;
    pageHost->capsLock = on != 0;
    pageHost->controls.setCapsLock(on != 0, webNow());
    tellStatus(*pageHost);
}

// The page went into full screen or out of it (Esc leaves it through the controls).
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyFullScreen(int on) {
    if (pageHost != nullptr)
        pageHost->controls.setFullScreen(on != 0);
}

// The browser took the keyboard from the page, or gave it back.
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyKeysAway(int away) {
    if (pageHost == nullptr)
        return;
    pageHost->controls.setKeysAway(away != 0, webNow());
    tellStatus(*pageHost);
}

// The page began or ended a recording (by the key, or by a failure).
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyRecording(int on) {
    if (pageHost == nullptr)
        return;
    if (on != 0) {
        pageHost->controls.recordingStarted(webNow());
        // The recording's first frame is the picture shown now.
        putRecordingSurface(*pageHost, pageHost->scaledFrom);
        // The recording's own word takes over from older news on the status line.
        pageHost->newsTakenOver = pageHost->controls.messages().newsUntil;
    } else
        pageHost->controls.recordingStopped(webNow());
    tellStatus(*pageHost);
}

// The time the page was told to ask again: news ending, the read-out due, the recording's
// next second.
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyStatusTick() {
    if (pageHost == nullptr)
        return;
    if (attachedHost)
        attachedHost->controls.shown(positionNow(*attachedHost), attachedHost->heldRun, webNow());
    tellStatus(*pageHost);
}

// The page's canvas for an area of the page, in device pixels: the window host's sharp fit.
extern "C" EMSCRIPTEN_KEEPALIVE void threebodyLayout(int areaWidth_px, int areaHeight_px,
                                                     double devicePixelRatio) {
    if (pageHost != nullptr)
        fitPictureTo(*pageHost, areaWidth_px, areaHeight_px, devicePixelRatio);
}

// The surface as the canvas last had it, colour numbers row by row: the browser test reads the
// screen from it.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* threebodyShownSurface() {
    return pageHost != nullptr ? pageHost->scaledFrom.data() : nullptr;
}
