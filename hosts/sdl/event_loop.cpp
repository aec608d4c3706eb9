#include "event_loop.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <ctime>

#include "key_translation.h"

namespace threebody {
namespace {

using Clock = MainWindow::Clock;
using namespace std::chrono_literals;
// The longest wait for an event: a wake-up lost anywhere costs this at most.
constexpr auto longestWait = 500ms;

void deliverKeystroke(DisplayServices& ds, FrameExchange& ex, Keystroke key) {
    deliverKey(ds, key);  // a full 16-key queue drops the key
    wakeProgramThread(ex);
}

void toggleFullscreen(MainWindow& w) {
    w.fullscreen = !w.fullscreen;
    SDL_SetWindowFullscreen(w.window, w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    w.controls.setFullScreen(w.fullscreen);
    w.redrawNeeded = true;
}

void startRecording(MainWindow& w, Clock::time_point now) {
    // Before the first frame the window shows nothing to record.
    if (!w.havePicture)
        return;
    w.captures.startRecording(w.picture, now, std::time(nullptr));
    if (w.captures.recording())
        w.controls.recordingStarted(w.captures.recordingStart());
}

// What the controls ask of the window: the program thread's part through the exchange, the
// window's own part here.
void carryOut(MainWindow& w, FrameExchange& ex, const HostActions& a, Clock::time_point now) {
    bool wake = false;
    if (a.pace) {
        ex.stepsPerSecond.store(*a.pace);
        wake = true;
    }
    if (a.paused) {
        ex.paused.store(*a.paused);
        wake = true;
    }
    if (a.hold)
        ex.hold.store(*a.hold);
    if (a.goOn) {
        ex.heldRun.store(0);
        wake = true;
    }
    if (a.walk) {
        ex.walkRequest.store(static_cast<int>(*a.walk));
        wake = true;
    }
    if (a.stepsGranted > 0) {
        ex.stepsGranted.store(a.stepsGranted);
        wake = true;
    }
    // What the window shows now; before the first frame it shows nothing to save.
    if (a.savePicture && w.havePicture)
        w.captures.savePicture(w.picture, std::time(nullptr));
    if (a.startRecording)
        startRecording(w, now);
    if (a.stopRecording) {
        w.captures.stopRecording(w.picture, now);
        w.controls.recordingStopped(now);
    }
    if (a.fullScreen)
        toggleFullscreen(w);
    if (a.describe)
        ex.describing.store(*a.describe);
    if (a.sound)
        setSound(w, ex, *a.sound, now);
    if (a.redraw) {
        w.pictureIsNew = true;
        w.redrawNeeded = true;
    }
    if (wake)
        wakeProgramThread(ex);
    // What the key changed on the screen, then in the title.
    updateScreenMessages(w, now);
    if (w.redrawNeeded && !ex.displayReleased.load())
        presentIfNeeded(w);
    updateTitle(w, now);
}

void handleKeyDown(const SDL_KeyboardEvent& e, MainWindow& w, FrameExchange& ex,
                   DisplayServices& ds) {
    const SDL_Keysym& k = e.keysym;
    w.lastKeyDownMod = k.mod;
    const KeyPress press = translateKeyDown(k.sym, k.scancode, k.mod);
    w.swallowText = press.kind == KeyPress::Kind::keptByWindow;
    const auto now = Clock::now();
    switch (press.kind) {
        case KeyPress::Kind::keystroke: {
            if (press.hostsFirst != HostKey::none) {
                const HostActions a = w.controls.press(press.hostsFirst, e.repeat != 0, now);
                carryOut(w, ex, a, now);
                if (!a.toProgram)
                    break;
            }
            deliverKeystroke(ds, ex, press.key);
            break;
        }
        case KeyPress::Kind::breakChord:
            requestBreak(ds);
            // The break ends the program at once, paused or not.
            carryOut(w, ex, w.controls.breakChord(now), now);
            wakeProgramThread(ex);
            break;
        case KeyPress::Kind::keptByWindow:
            carryOut(w, ex, w.controls.press(press.hostKey, e.repeat != 0, now), now);
            break;
        case KeyPress::Kind::nothingForProgram:
            break;
    }
}

void handleTextInput(const SDL_TextInputEvent& e, MainWindow& w, FrameExchange& ex,
                     DisplayServices& ds) {
    // The text follows the key press that typed it, so that press's modifiers hold; the "s"
    // of Alt+S is the window's.
    if (w.swallowText) {
        w.swallowText = false;
        return;
    }
    std::array<Keystroke, SDL_TEXTINPUTEVENT_TEXT_SIZE> keys{};
    const int n =
        translateTextInput(e.text, w.lastKeyDownMod, keys.data(), static_cast<int>(keys.size()));
    for (int i = 0; i < n; ++i)
        deliverKeystroke(ds, ex, keys[static_cast<std::size_t>(i)]);
}

// A left click on the picture does what a tap does on the page.
void handleClick(const SDL_MouseButtonEvent& e, MainWindow& w, FrameExchange& ex,
                 DisplayServices& ds) {
    if (e.button != SDL_BUTTON_LEFT)
        return;
    // The fit is in real pixels, the click in the window's points.
    int pointsW = 0, pointsH = 0;
    SDL_GetWindowSize(w.window, &pointsW, &pointsH);
    const WindowSize pixels = w.presenter.output();
    if (pointsW <= 0 || pointsH <= 0)
        return;
    const long long x = static_cast<long long>(e.x) * pixels.w / pointsW;
    const long long y = static_cast<long long>(e.y) * pixels.h / pointsH;
    const PixelRect& d = w.presenter.fit().destination;
    if (x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h)
        deliverKeystroke(ds, ex, ordinaryKey(static_cast<std::uint8_t>(pictureTapCharacter)));
}

void handleWindowEvent(const SDL_WindowEvent& e, MainWindow& w, FrameExchange& ex) {
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            requestQuit(ex);
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            updateFrameInterval(w, ex);
            w.redrawNeeded = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            w.redrawNeeded = true;
            break;
        default:
            break;
    }
}

void handleEvent(const SDL_Event& e, MainWindow& w, FrameExchange& ex, DisplayServices& ds) {
    switch (e.type) {
        case SDL_QUIT:
            requestQuit(ex);
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(e.window, w, ex);
            break;
        case SDL_RENDER_DEVICE_RESET:
            w.presenter.deviceReset();
            w.redrawNeeded = true;
            break;
        case SDL_RENDER_TARGETS_RESET:
            w.redrawNeeded = true;
            break;
        case SDL_KEYDOWN:
            handleKeyDown(e.key, w, ex, ds);
            break;
        case SDL_TEXTINPUT:
            handleTextInput(e.text, w, ex, ds);
            break;
        case SDL_MOUSEBUTTONDOWN:
            handleClick(e.button, w, ex, ds);
            break;
        default:
            // The wake-up event needs nothing here: frames are serviced after every batch.
            break;
    }
}

// What the workers have finished, and the recording's sample when it is due. A recording
// that failed has stopped by itself.
void serviceCaptures(MainWindow& w, Clock::time_point now) {
    for (CaptureNews& news : w.captures.takeNews())
        w.controls.news(news.text, now);
    if (w.controls.recording() && !w.captures.recording())
        w.controls.recordingStopped(now);
    if (w.captures.recording() && w.havePicture)
        w.captures.sample(w.picture, now);
}

// The news the program thread has for the title: a run's own news, or a story that cannot be
// shown, which stays until other news.
void takeProgramNews(MainWindow& w, FrameExchange& ex, Clock::time_point now) {
    std::string news;
    bool stays = false;
    {
        const std::lock_guard<std::mutex> lock(ex.mutex);
        news.swap(ex.news);
        stays = ex.newsStays;
    }
    if (news.empty())
        return;
    if (stays)
        w.controls.error(news, now);
    else
        w.controls.news(news, now);
}

// How long the event loop may wait: until the title changes by itself or the recording's
// next sample, and never longer than longestWait.
int waitTimeout_ms(const MainWindow& w, Clock::time_point now) {
    auto until = std::min(now + longestWait, w.controls.nextTitleChange(now));
    if (w.captures.recording())
        until = std::min(until, w.captures.nextSample());
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

}  // namespace

void readProgramState(MainWindow& w, FrameExchange& ex) {
    const auto now = Clock::now();
    // The position first: the events found before it was published are all in the ring,
    // so a run's end is summed up with all of its events.
    const ShownPosition where = ex.position.read();
    Event e;
    while (ex.events.take(e))
        w.controls.runEvent(e, now);
    w.controls.shown(where, ex.heldRun.load(), now);
    ex.readoutShown.store(w.controls.readoutShown(), std::memory_order_relaxed);
}

void setSound(MainWindow& w, FrameExchange& ex, bool on, Clock::time_point now) {
    if (!on || w.audio == nullptr) {
        ex.sounding.store(false);
        if (w.audio != nullptr)
            w.audio->stop();
        if (on)
            w.controls.soundUnavailable("this window has no sound", now);
        return;
    }
    if (const std::string why = w.audio->play(); !why.empty()) {
        w.controls.soundUnavailable(why, now);
        ex.sounding.store(false);
        return;
    }
    ex.sounding.store(true);
}

void runEventLoop(MainWindow& w, FrameExchange& ex, DisplayServices& ds) {
    while (!ex.finished.load() && !ex.displayReleased.load() && !ex.quit.load()) {
        SDL_Event e;
        readProgramState(w, ex);
        if (SDL_WaitEventTimeout(&e, waitTimeout_ms(w, Clock::now())) != 0) {
            handleEvent(e, w, ex, ds);
            while (SDL_PollEvent(&e) != 0)
                handleEvent(e, w, ex, ds);
        }
        readProgramState(w, ex);
        // Caps Lock is seen as the keyboard's state, whichever window had it turned on.
        w.controls.setCapsLock((SDL_GetModState() & KMOD_CAPS) != 0, Clock::now());
        if (!ex.displayReleased.load())
            serviceFrame(w, ex);
        const auto now = Clock::now();
        takeProgramNews(w, ex, now);
        serviceCaptures(w, now);
        // The messages on the screen first, then the title: what the title says is drawn.
        updateScreenMessages(w, now);
        if (w.redrawNeeded && !ex.displayReleased.load())
            presentIfNeeded(w);
        updateTitle(w, now);
        // The box's button closes the error as a key in the window does.
        if (w.errorBox != nullptr && w.errorBox->closed()) {
            w.errorBox = nullptr;
            deliverKeystroke(ds, ex, ordinaryKey(static_cast<std::uint8_t>(' ')));
        }
    }
}

}  // namespace threebody
