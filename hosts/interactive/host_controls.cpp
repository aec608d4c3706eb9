#include "interactive/host_controls.h"

#include <algorithm>

namespace threebody {

namespace {

using Screen = Whereabouts::Screen;

Whereabouts whereaboutsOf(const ShownPosition& p) {
    Whereabouts w;
    w.screen = p.screen;
    w.sequence = p.sequence;
    w.sequenceCount = p.sequenceCount;
    w.endTime = p.endTime;
    return w;
}

std::optional<WalkKey> walkKeyOf(HostKey key) {
    switch (key) {
        case HostKey::back:
            return WalkKey::back;
        case HostKey::forward:
            return WalkKey::forward;
        case HostKey::toTitle:
            return WalkKey::title;
        default:
            return std::nullopt;
    }
}

}  // namespace

HostControls::HostControls(const HostControlsSettings& settings)
    : startingPace_(threebody::startingPace(settings.stepsPerSecond)),
      pace_(startingPace_),
      hold_(settings.hold),
      title_(programTitle) {}

HostActions HostControls::setPace(const Pace& pace, ControlsTime now) {
    pace_ = pace;
    HostActions a;
    a.pace = stepsPerSecondOf(pace_);
    news(paceText(*a.pace), now);
    return a;
}

HostActions HostControls::goOn() {
    heldRun_ = 0;
    HostActions a;
    a.goOn = true;
    return a;
}

HostActions HostControls::press(HostKey key, bool repeat, ControlsTime now) {
    HostActions a;
    if (!hostKeyActs(key, repeat))
        return a;
    switch (key) {
        case HostKey::pause:
            // At a held end Pause goes on, and the program was never paused.
            if (heldRun_ != 0)
                return goOn();
            paused_ = !paused_;
            a.paused = paused_;
            return a;
        case HostKey::slower:
            return setPace(slowerPace(pace_), now);
        case HostKey::faster:
            return setPace(fasterPace(pace_), now);
        case HostKey::startingPace:
            return setPace(startingPace_, now);
        case HostKey::savePicture:
            a.savePicture = true;
            return a;
        case HostKey::record:
            (recording_ ? a.stopRecording : a.startRecording) = true;
            return a;
        case HostKey::openStory:
            a.openStory = true;
            return a;
        case HostKey::fullScreen:
            a.fullScreen = true;
            return a;
        case HostKey::hold:
            hold_ = !hold_;
            if (!hold_ && heldRun_ != 0)
                a = goOn();
            a.hold = hold_;
            news(hold_ ? "holding each run's end" : "not holding run ends", now);
            return a;
        case HostKey::back:
        case HostKey::forward:
        case HostKey::toTitle:
            // Forward from a held end is going on: the next page either way.
            if (key == HostKey::forward && heldRun_ != 0)
                return goOn();
            a.walk = walkKeyOf(key);
            return a;
        case HostKey::step:
            // Only paused, and only in a run: a sixtieth of a second's steps, still paused.
            if (paused_ && where_.screen == Screen::run)
                a.stepsGranted = pausedStepCount(stepsPerSecondOf(pace_));
            return a;
        case HostKey::readout:
            readout_ = !readout_;
            readoutWritten_.reset();
            return a;
        case HostKey::keyPanel:
            keyPanel_ = !keyPanel_;
            a.redraw = true;
            return a;
        case HostKey::none:
            return a;
    }
    return a;
}

HostActions HostControls::breakChord(ControlsTime) {
    HostActions a;
    if (paused_) {
        paused_ = false;
        a.paused = false;
    }
    return a;
}

void HostControls::shown(const ShownPosition& where, int heldRun, ControlsTime) {
    where_ = where;
    heldRun_ = heldRun;
}

void HostControls::setCapsLock(bool on, ControlsTime) {
    capsLock_ = on;
}

void HostControls::setKeysAway(bool away, ControlsTime) {
    keysAway_ = away;
}

void HostControls::news(std::string_view text, ControlsTime now) {
    messages_.news.assign(text);
    messages_.newsUntil = now + newsShown;
}

void HostControls::error(std::string_view text, ControlsTime) {
    messages_.news.assign(text);
    messages_.newsUntil = ControlsTime::max();
}

void HostControls::startedAgain() {
    if (messages_.newsUntil != ControlsTime::max())
        return;
    messages_.news.clear();
    messages_.newsUntil = {};
}

void HostControls::recordingStarted(ControlsTime now) {
    recording_ = true;
    recordingStart_ = now;
}

void HostControls::recordingStopped(ControlsTime) {
    recording_ = false;
}

std::string HostControls::standingState(ControlsTime now) {
    std::string state;
    if (recording_) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(now - recordingStart_).count();
        state = "\u25cf recording " + std::to_string(seconds / 60) + ":" +
                (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
        if (paused_)
            state = "paused, " + state;
    } else if (paused_) {
        state = "paused";
    }
    if (readout_ && (!readoutWritten_ || now - *readoutWritten_ >= readoutInterval)) {
        readoutText_ = readoutText(whereaboutsOf(where_), where_.time, stepsPerSecondOf(pace_));
        readoutWritten_ = now;
    }
    return joinStanding({state, heldRun_ != 0 ? heldText(heldRun_) : std::string(),
                         capsLock_ && capsLockMatters(whereaboutsOf(where_)) ? capsLockText : "",
                         keysAway_ ? keysAwayText : "", readout_ ? readoutText_ : std::string()});
}

const std::string& HostControls::title(ControlsTime now) {
    if (!messages_.news.empty() && now >= messages_.newsUntil)
        messages_.news.clear();
    title_ = titleWith(messages_.news, standingState(now));
    return title_;
}

ControlsTime HostControls::nextTitleChange(ControlsTime now) const {
    using namespace std::chrono_literals;
    ControlsTime until = ControlsTime::max();
    if (recording_)
        until = std::min(until, now + (1s - (now - recordingStart_) % 1s));
    if (!messages_.news.empty())
        until = std::min(until, messages_.newsUntil);
    if (readout_)
        until = std::min(until, readoutWritten_ ? *readoutWritten_ + readoutInterval : now);
    return until;
}

void ProgramSide::shown(const Whereabouts& where, ControlsTime now) {
    where_ = where;
    if (where.screen == Screen::credits)
        creditsShown_ = now;
}

std::optional<ScreenJump> ProgramSide::walk(WalkKey key) const {
    return walkTarget(where_, key);
}

ControlsTime ProgramSide::loopDeadline() const {
    if (!loop_ || where_.screen != Screen::credits)
        return ControlsTime::max();
    return creditsShown_ + loopIdle;
}

bool ProgramSide::loopIdleOver(ControlsTime now) const {
    return loop_ && where_.screen == Screen::credits && threebody::loopIdleOver(creditsShown_, now);
}

}  // namespace threebody
