#include "event_loop.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <ctime>
#include <iostream>

#include "interactive/classroom.h"
#include "interactive/key_panel.h"
#include "interactive/playback.h"
#include "key_translation.h"

namespace threebody {
namespace {

using Clock = MainWindow::Clock;
using namespace std::chrono_literals;
// How long the title keeps what just changed.
constexpr auto newsShown = 5s;
// The longest wait for an event: a wake-up lost anywhere costs this at most.
constexpr auto longestWait = 500ms;

void deliverKeystroke(DisplayServices& ds, FrameExchange& ex, Keystroke key) {
    deliverKey(ds, key);  // a full 16-key queue drops the key
    wakeProgramThread(ex);
}

void toggleFullscreen(MainWindow& w) {
    w.fullscreen = !w.fullscreen;
    SDL_SetWindowFullscreen(w.window, w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    w.redrawNeeded = true;
}

void showNews(MainWindow& w, std::string news, Clock::time_point until) {
    w.titleNews = std::move(news);
    w.titleNewsUntil = until;
    updateTitle(w, Clock::now());
}

// News, a failed save among it, shows for a while in front of the standing state; only what
// must be read before anything else (a story that cannot be shown) stays.
void showNews(MainWindow& w, std::string news) {
    showNews(w, std::move(news), Clock::now() + newsShown);
}

void setPace(MainWindow& w, FrameExchange& ex, const Pace& pace) {
    w.pace = pace;
    const long long stepsPerSecond = stepsPerSecondOf(pace);
    ex.stepsPerSecond.store(stepsPerSecond);
    wakeProgramThread(ex);
    showNews(w, paceText(stepsPerSecond));
}

void setPaused(MainWindow& w, FrameExchange& ex, bool paused) {
    w.paused = paused;
    ex.paused.store(paused);
    wakeProgramThread(ex);
    // "paused" stays while it lasts, behind any news; resuming says nothing more.
    updateTitle(w, Clock::now());
}

void toggleRecording(MainWindow& w) {
    const auto now = Clock::now();
    if (w.captures.recording()) {
        w.captures.stopRecording(now);
    } else if (w.havePicture) {
        w.captures.startRecording(w.picture, now, std::time(nullptr));
    }
    updateTitle(w, now);
}

// A held run's end goes on to the next page.
void goOn(MainWindow& w, FrameExchange& ex) {
    ex.heldRun.store(0);
    w.heldRun = 0;
    wakeProgramThread(ex);
    updateTitle(w, Clock::now());
}

void toggleHold(MainWindow& w, FrameExchange& ex) {
    const bool hold = !ex.hold.load();
    ex.hold.store(hold);
    if (!hold && w.heldRun != 0)
        goOn(w, ex);
    showNews(w, hold ? "holding each run's end" : "not holding run ends");
}

void walk(MainWindow& w, FrameExchange& ex, WalkKey key) {
    // Forward from a held end is going on: the next page either way.
    if (key == WalkKey::forward && w.heldRun != 0) {
        goOn(w, ex);
        return;
    }
    ex.walkRequest.store(static_cast<int>(key));
    wakeProgramThread(ex);
}

// Only paused, and only in a run: a sixtieth of a second's steps, then paused again.
void stepWhilePaused(MainWindow& w, FrameExchange& ex) {
    if (!w.paused || w.where.screen != Whereabouts::Screen::run)
        return;
    ex.stepsGranted.store(pausedStepCount(stepsPerSecondOf(w.pace)));
    wakeProgramThread(ex);
}

void toggleReadout(MainWindow& w) {
    w.readout = !w.readout;
    w.readoutWritten = {};
    updateTitle(w, Clock::now());
}

void toggleKeyPanel(MainWindow& w) {
    w.keyPanel = !w.keyPanel;
    w.pictureIsNew = true;
    w.redrawNeeded = true;
}

// The keys the window keeps for itself. A held key repeats; all but the pace and the step act
// on the first press only.
void runHostKey(MainWindow& w, FrameExchange& ex, HostKey key, bool repeat) {
    if (repeat && key != HostKey::slowerPace && key != HostKey::fasterPace &&
        key != HostKey::stepWhilePaused)
        return;
    switch (key) {
        case HostKey::toggleFullscreen:
            toggleFullscreen(w);
            break;
        case HostKey::togglePause:
            if (w.heldRun != 0)
                goOn(w, ex);
            else
                setPaused(w, ex, !w.paused);
            break;
        case HostKey::slowerPace:
            setPace(w, ex, slowerPace(w.pace));
            break;
        case HostKey::fasterPace:
            setPace(w, ex, fasterPace(w.pace));
            break;
        case HostKey::startingPace:
            setPace(w, ex, w.startingPace);
            break;
        case HostKey::savePicture:
            // What the window shows now; before the first frame it shows nothing to save.
            if (w.havePicture)
                w.captures.savePicture(w.picture, std::time(nullptr));
            break;
        case HostKey::toggleRecording:
            toggleRecording(w);
            break;
        case HostKey::toggleHold:
            toggleHold(w, ex);
            break;
        case HostKey::back:
            walk(w, ex, WalkKey::back);
            break;
        case HostKey::forward:
            walk(w, ex, WalkKey::forward);
            break;
        case HostKey::toTitle:
            walk(w, ex, WalkKey::title);
            break;
        case HostKey::stepWhilePaused:
            stepWhilePaused(w, ex);
            break;
        case HostKey::toggleReadout:
            toggleReadout(w);
            break;
        case HostKey::toggleKeyPanel:
            toggleKeyPanel(w);
            break;
    }
}

void handleKeyDown(const SDL_KeyboardEvent& e, MainWindow& w, FrameExchange& ex,
                   DisplayServices& ds) {
    const SDL_Keysym& k = e.keysym;
    w.lastKeyDownMod = k.mod;
    const KeyPress press = translateKeyDown(k.sym, k.scancode, k.mod);
    w.swallowText = press.kind == KeyPress::Kind::keptByWindow;
    switch (press.kind) {
        case KeyPress::Kind::keystroke:
            deliverKeystroke(ds, ex, press.key);
            break;
        case KeyPress::Kind::breakChord:
            requestBreak(ds);
            // The break ends the program at once, paused or not.
            if (w.paused)
                setPaused(w, ex, false);
            wakeProgramThread(ex);
            break;
        case KeyPress::Kind::keptByWindow:
            runHostKey(w, ex, press.hostKey, e.repeat != 0);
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
        default:
            // The wake-up event needs nothing here: frames are serviced after every batch.
            break;
    }
}

bool windowVisible(const MainWindow& w) {
    const std::uint32_t flags = SDL_GetWindowFlags(w.window);
    return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

// Takes a frame the program has handed over and shows it, unless the window is hidden, in
// which case the latest one waits for the window to come back.
void serviceFrame(MainWindow& w, FrameExchange& ex) {
    const bool fresh = takeFrame(ex, w.picture);
    if (fresh) {
        w.havePicture = true;
        w.pictureIsNew = true;
        w.redrawNeeded = true;
    }
    presentIfNeeded(w);
    if (fresh)
        presenterDone(ex);
}

// Xlib converts a title to the window's properties by the locale's character type, and a
// program runs in "C", where the dash of a title with news does not convert (the title that
// window managers show, _NET_WM_NAME, would stay as it was). So such a title is set under
// C.UTF-8. Only then: in that locale Xlib marks the older WM_NAME as UTF-8 text, which some
// tools cannot read, and the plain title keeps it plain.
void setTitle(SDL_Window* window, const std::string& title) {
    const bool ascii = std::all_of(title.begin(), title.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        SDL_SetWindowTitle(window, title.c_str());
        return;
    }
    const char* before = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = before != nullptr ? before : "C";
    std::setlocale(LC_CTYPE, "C.UTF-8");
    SDL_SetWindowTitle(window, title.c_str());
    std::setlocale(LC_CTYPE, previous.c_str());
}

// What the workers have finished, and the recording's sample when it is due.
void serviceCaptures(MainWindow& w, Clock::time_point now) {
    for (CaptureNews& news : w.captures.takeNews())
        showNews(w, std::move(news.text));
    if (w.captures.recording() && w.havePicture)
        w.captures.sample(w.picture, now);
    updateTitle(w, now);
}

// How long the event loop may wait: until the next sample, the next second of the recording's
// clock or the end of the news, and never longer than longestWait.
int waitTimeout_ms(const MainWindow& w, Clock::time_point now) {
    auto until = now + longestWait;
    if (w.captures.recording()) {
        until = std::min(until, w.captures.nextSample());
        const auto elapsed = now - w.captures.recordingStart();
        until = std::min(until, now + (1s - elapsed % 1s));
    }
    if (!w.titleNews.empty())
        until = std::min(until, w.titleNewsUntil);
    if (w.readout)
        until = std::min(until, w.readoutWritten + readoutInterval);
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    return static_cast<int>(std::max<long long>(ms, 0));
}

}  // namespace

void updateTitle(MainWindow& w, Clock::time_point now) {
    if (!w.titleNews.empty() && now >= w.titleNewsUntil)
        w.titleNews.clear();
    std::string state;
    if (w.captures.recording()) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(now - w.captures.recordingStart())
                .count();
        state = "\u25cf recording " + std::to_string(seconds / 60) + ":" +
                (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
        if (w.paused)
            state = "paused, " + state;
    } else if (w.paused) {
        state = "paused";
    }
    // The classroom controls' standing states follow.
    if (w.readout && now - w.readoutWritten >= readoutInterval) {
        w.readoutText = readoutText(w.where, w.shownTime, stepsPerSecondOf(w.pace));
        w.readoutWritten = now;
    }
    state = joinStanding({state, w.heldRun != 0 ? heldText(w.heldRun) : std::string(),
                          w.capsLock && capsLockMatters(w.where) ? capsLockText : "",
                          w.readout ? w.readoutText : std::string()});
    const std::string title = titleWith(w.titleNews, state);
    if (title != w.title) {
        w.title = title;
        setTitle(w.window, title);
    }
}

void updateFrameInterval(MainWindow& w, FrameExchange& ex) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(w.window);
    int hz = 60;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        hz = std::clamp(mode.refresh_rate, 24, 500);
    // With vsync a little under one refresh, so that every refresh can get a frame; without
    // it the refresh rate itself is the limit.
    const long long interval = 1'000'000'000LL / hz;
    ex.handoverInterval_ns.store(w.presenter.waitsForRefresh() ? interval * 3 / 4 : interval);
}

void presentIfNeeded(MainWindow& w) {
    if (!w.redrawNeeded || !windowVisible(w))
        return;
    if (w.presenter.followWindowSize())
        w.changes.forget();
    // Integer scaling that does not fit is drawn sharp; the title says so each time the window
    // becomes too small, stderr the first time.
    if (const bool declined = w.presenter.fit().integerDeclined; declined != w.integerDeclined) {
        w.integerDeclined = declined;
        if (declined) {
            const std::string news = "integer scaling needs " +
                                     std::to_string(integerMinimumWidth_px) + " \u00d7 " +
                                     std::to_string(integerMinimumHeight_px) + "; drawing sharp";
            if (!w.integerDeclineSaid)
                std::cerr << "threebody: " << news << std::endl;
            w.integerDeclineSaid = true;
            showNews(w, news);
        }
    }
    if (w.havePicture) {
        // The key panel goes over a copy: the picture itself, which pictures and recordings
        // take, never has it.
        const Surface* shown = &w.picture;
        if (w.keyPanel) {
            w.panelPicture = w.picture;
            drawKeyPanel(w.panelPicture);
            shown = &w.panelPicture;
        }
        w.presenter.present(shown, w.changes.changes(*shown, w.pictureIsNew));
        w.changes.shown(*shown);
    } else {
        w.presenter.present(nullptr, {});
    }
    w.pictureIsNew = false;
    w.redrawNeeded = false;
}

void readProgramState(MainWindow& w, const FrameExchange& ex) {
    w.heldRun = ex.heldRun.load();
    w.where.screen = static_cast<Whereabouts::Screen>(ex.shownScreen.load());
    w.where.sequence = ex.shownSequence.load();
    w.where.sequenceCount = ex.sequenceCount.load();
    w.where.endTime = ex.shownEndTime.load();
    w.shownTime = ex.shownTime.load(std::memory_order_relaxed);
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
        w.capsLock = (SDL_GetModState() & KMOD_CAPS) != 0;
        if (!ex.displayReleased.load())
            serviceFrame(w, ex);
        std::string news;
        bool stays = false;
        {
            const std::lock_guard<std::mutex> lock(ex.mutex);
            news.swap(ex.news);
            stays = ex.newsStays;
        }
        if (!news.empty())
            showNews(w, std::move(news),
                     stays ? Clock::time_point::max() : Clock::now() + newsShown);
        serviceCaptures(w, Clock::now());
    }
}

}  // namespace threebody
