/*
 * Turns key presses, run events and position reports into actions for the caller to carry out, and
 * into text for the title or the screen. press() decides from the state kept here and returns what
 * follows, while shown() and runEvent() store what later calls read. Text is built on demand:
 * title() first turns a due announcement into news, then joins the news with the standing state,
 * and nextTitleChange() tells when to ask again. ProgramSide shares none of this state and answers
 * from its own copy of the position.
 */
#include "interactive/host_controls.h"

#include <algorithm>
#include <array>

namespace threebody {

namespace {

using Screen = Whereabouts::Screen;

// The run's current time is not carried over, so readoutText() is handed where_.time beside the
// result.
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

// Presenter mode only sets hold's first value; the hold key can still turn it off.
HostControls::HostControls(const HostControlsSettings& settings)
    : startingPace_(threebody::startingPace(settings.stepsPerSecond)),
      pace_(startingPace_),
      hold_(settings.hold || settings.presenter),
      presenter_(settings.presenter),
      title_(programTitle),
      describing_(settings.describe),
      sound_(settings.sound) {
    // runEvent() stops adding at this capacity, so the vector never reallocates.
    runEvents_.reserve(EventDetector::capacity);
}

// The action and the news are given even when the new pace equals the old one.
HostActions HostControls::setPace(const Pace& pace, ControlsTime now) {
    pace_ = pace;
    HostActions a;
    a.pace = stepsPerSecondOf(pace_);
    news(paceText(*a.pace), now);
    return a;
}

// heldRun_ is cleared here without waiting for shown(), so a second Pause before the next report
// pauses as usual.
HostActions HostControls::goOn() {
    heldRun_ = 0;
    HostActions a;
    a.goOn = true;
    // An end reached by steps while paused is held paused: going on lets both go.
    if (paused_) {
        paused_ = false;
        a.paused = false;
    }
    return a;
}

HostActions HostControls::press(HostKey key, bool repeat, ControlsTime now) {
    HostActions a;
    // The plain keys are the program's, repeats too, where the host has no use for them.
    const bool presenterKey = key == HostKey::presenterForward || key == HostKey::presenterBack;
    if ((presenterKey && !presenter_) || (key == HostKey::leaveFullScreen && !fullScreen_)) {
        a.toProgram = true;
        return a;
    }
    // An ignored repeat returns with toProgram unset, so the program does not get it either.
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
        // Only a request: recording_ changes when recordingStarted() or recordingStopped() reports
        // back, and until then another press asks for the same thing.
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
            // Set after goOn(), whose result replaces the whole of a.
            a.hold = hold_;
            news(hold_ ? "holding each run's end" : "not holding run ends", now);
            return a;
        case HostKey::presenterForward:
        case HostKey::presenterBack:
            // The second pass asks hostKeyActs() again, so a repeat acts only if both the
            // presenter key and the walk key repeat.
            return press(key == HostKey::presenterForward ? HostKey::forward : HostKey::back,
                         repeat, now);
        // Reached only in full screen, so the switch leads out of it; fullScreen_ itself changes
        // when the host calls setFullScreen().
        case HostKey::leaveFullScreen:
            a.fullScreen = true;
            return a;
        case HostKey::back:
        case HostKey::forward:
        case HostKey::toTitle:
            // Forward from a held end is going on: the next page either way.
            if (key == HostKey::forward && heldRun_ != 0)
                return goOn();
            // Only the key is passed on; ProgramSide::walk() finds the target from its own
            // position.
            a.walk = walkKeyOf(key);
            return a;
        // At 2,000 steps a second one press grants 34: 2,000 / 60 is 33.3, rounded up.
        case HostKey::step:
            // Only paused, and only in a run: a sixtieth of a second's steps, still paused.
            if (paused_ && where_.screen == Screen::run)
                a.stepsGranted = pausedStepCount(stepsPerSecondOf(pace_));
            return a;
        case HostKey::readout:
            readout_ = !readout_;
            // Without this, a read-out switched off and on again within readoutInterval would come
            // back with its old text.
            readoutWritten_.reset();
            return a;
        case HostKey::keyPanel:
            keyPanel_ = !keyPanel_;
            a.redraw = true;
            return a;
        case HostKey::describe:
            describing_ = !describing_;
            // Sentences still waiting are dropped, or they would be announced late when
            // description is next turned on.
            if (!describing_)
                announcer_.clear();
            a.describe = describing_;
            news(describing_ ? "description on" : "description off", now);
            return a;
        case HostKey::sound:
            sound_ = !sound_;
            a.sound = sound_;
            news(sound_ ? "sound on" : "sound off", now);
            return a;
        case HostKey::none:
            return a;
    }
    return a;
}

// A held run end is left as it is; only the pause is lifted.
HostActions HostControls::breakChord(ControlsTime) {
    HostActions a;
    if (paused_) {
        paused_ = false;
        a.paused = false;
    }
    return a;
}

// One call can report both a run's end and the next run's start, so the summary must be made
// before runEvents_ is cleared.
void HostControls::shown(const ShownPosition& where, int heldRun, ControlsTime now) {
    const ShownPosition was = where_;
    where_ = where;
    heldRun_ = heldRun;
    // A run that ends by itself is summed up; one left for another screen is not.
    // After what still waits to be said of it.
    if (where.runsEnded != was.runsEnded && describing_)
        announcer_.offer(runSummary(where.endedRun, where.endedAt, runEvents_), now, true);
    // Events outlive their run: runEvents() keeps giving them until another run begins.
    if (where.screen == Screen::run &&
        (was.screen != Screen::run || was.sequence != where.sequence)) {
        runEvents_.clear();
        runEventsDropped_ = 0;
    }
}

// Events are kept even while description is off, so turning it on mid-run still gives a summary
// with the earlier ones. One that finds the list full is counted and can still be announced.
void HostControls::runEvent(const Event& event, ControlsTime now) {
    if (runEvents_.size() < runEvents_.capacity())
        runEvents_.push_back(event);
    else
        ++runEventsDropped_;
    if (describing_)
        announcer_.offer(event.sentence(), now);
}

// No action is returned; the next press of the sound key asks for sound again.
void HostControls::soundUnavailable(std::string_view why, ControlsTime now) {
    sound_ = false;
    news("no sound: " + std::string(why), now);
}

void HostControls::announce(ControlsTime now) {
    if (!describing_ || !announcer_.take(now, announcement_))
        return;
    // Counts repeats of the same words too, so a reader comparing counts notices each
    // announcement.
    ++announcements_;
    news(announcement_, now);
}

void HostControls::setCapsLock(bool on, ControlsTime) {
    capsLock_ = on;
}

void HostControls::setKeysAway(bool away, ControlsTime) {
    keysAway_ = away;
}

// There is one slot: new text replaces whatever stood there, an error included.
void HostControls::news(std::string_view text, ControlsTime now) {
    messages_.news.assign(text);
    messages_.newsUntil = now + newsShown;
}

void HostControls::error(std::string_view text, ControlsTime) {
    messages_.news.assign(text);
    // The maximum serves both as a deadline that never passes and as the mark by which
    // startedAgain() and screenMessages() know an error.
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

std::string HostControls::recordingText(ControlsTime now) const {
    if (!recording_)
        return {};
    // Part seconds are cut off: 65.9 s gives 65, shown as 1:05. Minutes run on past the hour, so
    // 3,725 s is 62:05.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(now - recordingStart_).count();
    return "\u25cf recording " + std::to_string(seconds / 60) + ":" +
           (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
}

// The title and the screen messages share this text and its timestamp, so whichever asks first
// refreshes it for both.
void HostControls::refreshReadout(ControlsTime now) {
    if (readout_ && (!readoutWritten_ || now - *readoutWritten_ >= readoutInterval)) {
        readoutText_ = readoutText(whereaboutsOf(where_), where_.time, stepsPerSecondOf(pace_));
        // In a run, how well the integration keeps what the motion keeps.
        if (where_.hasConserved &&
            (where_.screen == Screen::run || where_.screen == Screen::runEnded)) {
            std::array<char, conservedReadoutCapacity> text{};
            const std::size_t n = writeConservedReadout(
                where_.conservedAtStart, where_.conservedNow, text.data(), text.size());
            readoutText_ += " \u00b7 ";
            readoutText_.append(text.data(), n);
        }
        readoutWritten_ = now;
    }
}

// The key's state is kept on every screen, so the notice appears by itself on reaching one where
// it matters.
bool HostControls::capsLockShown() const {
    return capsLock_ && capsLockMatters(whereaboutsOf(where_));
}

// Pause and recording form one part, as in "paused, ● recording 1:05"; joinStanding() leaves out
// the parts that are empty.
std::string HostControls::standingState(ControlsTime now) {
    std::string state = recordingText(now);
    if (paused_)
        state = state.empty() ? "paused" : "paused, " + state;
    refreshReadout(now);
    return joinStanding({state, heldRun_ != 0 ? heldText(heldRun_) : std::string(),
                         capsLockShown() ? capsLockText : "", keysAway_ ? keysAwayText : "",
                         readout_ ? readoutText_ : std::string()});
}

// Announcements are not taken here: a due one shows only after title() has made it news. Ended
// news is skipped, not cleared.
void HostControls::screenMessages(ControlsTime now, std::vector<ScreenMessage>& out) {
    using Kind = ScreenMessageKind;
    out.clear();
    refreshReadout(now);
    if (readout_)
        out.push_back({Kind::readout, readoutText_});
    if (paused_)
        out.push_back({Kind::badge, "paused"});
    if (recording_)
        out.push_back({Kind::badge, recordingText(now)});
    if (heldRun_ != 0)
        out.push_back({Kind::badge, heldText(heldRun_)});
    if (capsLockShown())
        out.push_back({Kind::badge, capsLockText});
    if (keysAway_)
        out.push_back({Kind::badge, keysAwayText});
    if (!messages_.news.empty() && now < messages_.newsUntil)
        out.push_back({messages_.newsUntil == ControlsTime::max() ? Kind::error : Kind::news,
                       messages_.news});
}

// The announcement comes first so that its text is in the title built below. The returned
// reference is to a member that the next call overwrites.
const std::string& HostControls::title(ControlsTime now) {
    announce(now);
    if (!messages_.news.empty() && now >= messages_.newsUntil)
        messages_.news.clear();
    title_ = titleWith(messages_.news, standingState(now));
    return title_;
}

// A result at or before now means a change is already due; calling title() clears ended news and
// rewrites the read-out, which moves those times on.
ControlsTime HostControls::nextTitleChange(ControlsTime now) const {
    using namespace std::chrono_literals;
    ControlsTime until = ControlsTime::max();
    // Waits for the next whole second of the recording: 12.3 s in, the remainder is 0.3 s, so the
    // change is 0.7 s away.
    if (recording_)
        until = std::min(until, now + (1s - (now - recordingStart_) % 1s));
    if (!messages_.news.empty())
        until = std::min(until, messages_.newsUntil);
    if (readout_)
        until = std::min(until, readoutWritten_ ? *readoutWritten_ + readoutInterval : now);
    if (describing_ && announcer_.waiting())
        until = std::min(until, std::max(now, announcer_.nextDue()));
    return until;
}

// Every report of the credits restarts the clock, even if they were already showing.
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

// Agrees with loopDeadline(): for credits shown at 100 s the deadline is 160 s, and this is true
// from exactly then. The call needs its namespace because the member hides the free function of
// the same name.
bool ProgramSide::loopIdleOver(ControlsTime now) const {
    return loop_ && where_.screen == Screen::credits && threebody::loopIdleOver(creditsShown_, now);
}

}  // namespace threebody
