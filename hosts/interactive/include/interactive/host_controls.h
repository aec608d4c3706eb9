#pragma once

// The host-side controls of the window and the page, written once: pause, the pace ladder,
// holding a run's end, the walk keys, steps while paused, the read-out, the key panel, Caps
// Lock, the recording's clock and the messages of the title or status line. Plain state and
// rules, no window system and no clock of its own: the host passes the time in with every
// call, carries out the actions each call returns and shows the text it asks for.
//
// The window runs the program on a second thread, so the controls come in two parts: the
// HostControls on the thread that takes the keys, and the ProgramSide on the program's
// thread, which carries out walks and steps at its polls and keeps the loop's clock. The
// page, on one thread, keeps both.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "describe/conserved.h"
#include "describe/events.h"
#include "display/display.h"
#include "interactive/announcements.h"
#include "interactive/classroom.h"
#include "interactive/host_keys.h"
#include "interactive/playback.h"

namespace threebody {

using ControlsClock = std::chrono::steady_clock;
using ControlsTime = ControlsClock::time_point;

// What a left click or a tap on the picture types: a space, which turns a page and does
// nothing in a run.
inline constexpr char pictureTapCharacter = ' ';

// How long news stays in the title or status line.
inline constexpr std::chrono::seconds newsShown{5};

// Where the program stands, as the driver last said and its run's time at the last poll: the
// one value that crosses from the program's thread to the controls.
struct ShownPosition {
    Whereabouts::Screen screen = Whereabouts::Screen::starting;
    int sequence = 0;
    int sequenceCount = 0;
    double time = 0.0;  // the run's time after the step last drawn
    double endTime = 0.0;
    // The runs that have ended by themselves so far, the last of them and its time at its
    // end: counted, so that a run's end is seen even when the next page follows at once.
    std::uint32_t runsEnded = 0;
    int endedRun = 0;
    double endedAt = 0.0;
    // In a run, while the read-out is shown: its conserved quantities at its start and now.
    bool hasConserved = false;
    ConservedQuantities conservedAtStart{};
    ConservedQuantities conservedNow{};
};

struct HostControlsSettings {
    long long stepsPerSecond = defaultStepsPerSecond;  // unpacedStepsPerSecond for max
    bool hold = false;                                 // --hold, ?hold=1
    bool describe = false;                             // --describe, ?describe=1
    bool sound = false;                                // --sound, ?sound=1
    // --presenter, ?presenter=1: Page Down and Page Up walk forward and back, as a presenter
    // remote sends them, and each run's end is held.
    bool presenter = false;
};

// What the host does after a key or an event; every field left at its default asks nothing.
struct HostActions {
    std::optional<long long> pace;  // pace the program at this many steps a second
    std::optional<bool> paused;     // hold the program at its next poll, or let it go
    std::optional<bool> hold;       // hold each run's end from now, or not
    bool goOn = false;              // let a held run's end go on to its next page
    std::optional<WalkKey> walk;    // ask the program side for this walk
    long long stepsGranted = 0;     // steps the paused program may take
    bool savePicture = false;       // save what is shown (without the key panel)
    bool startRecording = false;    // start a recording (recordingStarted follows)
    bool stopRecording = false;     // stop it (recordingStopped follows)
    bool fullScreen = false;        // switch full screen
    bool openStory = false;         // open the story chooser (the page)
    bool redraw = false;            // draw the picture again: the key panel came or went
    std::optional<bool> describe;   // follow the run's events from now, or not
    std::optional<bool> sound;      // play the run's sound from now, or stop
    bool toProgram = false;         // the key is not the host's now: the program gets it
};

// A message the host draws on the screen, in full screen or a window without a title bar.
enum class ScreenMessageKind : std::uint8_t {
    badge,    // a standing state: paused, held, Caps Lock, recording
    readout,  // the read-out, while on
    news,     // news, for newsShown
    error,    // an error, until the next news
};
struct ScreenMessage {
    ScreenMessageKind kind = ScreenMessageKind::badge;
    std::string text;
    friend bool operator==(const ScreenMessage&, const ScreenMessage&) = default;
};

// The messages' rule: a standing state (paused, held, Caps Lock, the keys away, recording,
// the read-out)
// stays while it lasts; news shows for newsShown in front of it; an error stays until the
// next news.
struct Messages {
    std::string news;
    ControlsTime newsUntil{};  // ControlsTime::max() for an error
};

class HostControls {
  public:
    explicit HostControls(const HostControlsSettings& settings);

    // A host key pressed (repeat: the keyboard repeats a held key). Keys that do not repeat
    // do nothing on a repeat.
    HostActions press(HostKey key, bool repeat, ControlsTime now);
    // The break chord: a paused program is let go so that it ends at once.
    HostActions breakChord(ControlsTime now);

    // Where the program stands, and the run whose end it holds (0 for none).
    void shown(const ShownPosition& where, int heldRun, ControlsTime now);
    // Caps Lock as the keyboard has it.
    void setCapsLock(bool on, ControlsTime now);
    // Whether the host shows full screen now (Esc leaves it then).
    void setFullScreen(bool on) { fullScreen_ = on; }
    // The keyboard went elsewhere while the program runs, or came back.
    void setKeysAway(bool away, ControlsTime now);
    // News for newsShown (a saved picture, a failed save, a run's own news).
    void news(std::string_view text, ControlsTime now);
    // An error, which stays until the next news (a story that cannot be shown).
    void error(std::string_view text, ControlsTime now);
    // The demonstration starts again (a story, the start again): the last one's error has had
    // its say; news still shows out its time.
    void startedAgain();
    // The recording began at now, or ended (by the key or by a failure).
    void recordingStarted(ControlsTime now);
    void recordingStopped(ControlsTime now);
    // An event of the run shown, as the program found it after a step: kept for the run's
    // summary and, while describing, announced.
    void runEvent(const Event& event, ControlsTime now);
    // The sound cannot play (no audio device): said, and the sound is off.
    void soundUnavailable(std::string_view why, ControlsTime now);

    // The title or status line as of now: the program's title, news, then the standing
    // state. The read-out in it is rewritten at most every readoutInterval.
    const std::string& title(ControlsTime now);
    // The soonest time after now at which the title may change by itself (news ending, the
    // read-out due, the recording's next second); ControlsTime::max() for never.
    ControlsTime nextTitleChange(ControlsTime now) const;
    // The same messages for the screen, one a kind, badges one a state, in the order the
    // title has them: the read-out, then the badges, then news or the error. Clears out the
    // messages it writes into.
    void screenMessages(ControlsTime now, std::vector<ScreenMessage>& out);

    bool paused() const { return paused_; }
    bool holding() const { return hold_; }
    int heldRun() const { return heldRun_; }
    bool keyPanelShown() const { return keyPanel_; }
    bool readoutShown() const { return readout_; }
    bool recording() const { return recording_; }
    bool describing() const { return describing_; }
    bool soundOn() const { return sound_; }
    // The events of the run shown (or last shown), as runEvent gave them.
    std::span<const Event> runEvents() const { return runEvents_; }
    // The last announcement made while describing, and how many there have been: the page
    // speaks each new one through its live region.
    const std::string& lastAnnouncement() const { return announcement_; }
    std::uint64_t announcementCount() const { return announcements_; }
    long long stepsPerSecond() const { return stepsPerSecondOf(pace_); }
    const ShownPosition& position() const { return where_; }
    const Messages& messages() const { return messages_; }
    // The read-out as the title last had it, with the conserved quantities in a run.
    const std::string& readout() const { return readoutText_; }
    // The standing state alone, as the title has it after the news.
    std::string standingState(ControlsTime now);

  private:
    HostActions setPace(const Pace& pace, ControlsTime now);
    HostActions goOn();
    void refreshReadout(ControlsTime now);
    std::string recordingText(ControlsTime now) const;
    bool capsLockShown() const;
    void announce(ControlsTime now);

    Pace startingPace_;
    Pace pace_;
    bool paused_ = false;
    bool hold_ = false;
    bool presenter_ = false;
    bool fullScreen_ = false;
    int heldRun_ = 0;
    bool readout_ = false;
    std::string readoutText_;
    std::optional<ControlsTime> readoutWritten_;  // none: due at once
    bool keyPanel_ = false;
    bool capsLock_ = false;
    bool keysAway_ = false;
    bool recording_ = false;
    ControlsTime recordingStart_{};
    ShownPosition where_{};
    Messages messages_;
    std::string title_;
    bool describing_ = false;
    bool sound_ = false;
    Announcer announcer_;
    std::string announcement_;
    std::uint64_t announcements_ = 0;
    std::vector<Event> runEvents_;  // reserved for a run's events once
    std::size_t runEventsDropped_ = 0;
};

// The program's side: at its polls it carries out the walks asked for, takes the steps
// granted while paused, and at the credits keeps the loop's idle clock.
class ProgramSide {
  public:
    explicit ProgramSide(bool loop) : loop_(loop) {}

    // The driver shows where; the credits start the loop's clock.
    void shown(const Whereabouts& where, ControlsTime now);
    // The screen a walk key leads to from where the program stands, or nothing.
    std::optional<ScreenJump> walk(WalkKey key) const;
    // With the loop, at the credits: the time they start again from the title; otherwise
    // ControlsTime::max().
    ControlsTime loopDeadline() const;
    // With the loop, at the credits, left alone since they were shown for loopIdle.
    bool loopIdleOver(ControlsTime now) const;
    const Whereabouts& where() const { return where_; }

  private:
    bool loop_;
    Whereabouts where_{};
    ControlsTime creditsShown_{};
};

}  // namespace threebody
