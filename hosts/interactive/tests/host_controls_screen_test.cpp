// The controls' newer rules on a clock the test moves: the messages as the screen shows them,
// the presenter's keys, Esc in full screen, and one Pause past an end reached by steps. The
// expected words are the README's and the window's title's.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "interactive/host_controls.h"

using namespace threebody;
using namespace std::chrono_literals;

namespace {

using Screen = Whereabouts::Screen;
using Kind = ScreenMessageKind;

struct Session {
    ControlsTime now = ControlsTime{} + 2000h;
    HostControls controls;
    explicit Session(HostControlsSettings s = {}) : controls(s) {}
    HostActions press(HostKey k) { return controls.press(k, false, now); }
    void show(Screen s, int sequence = 1, int held = 0) {
        controls.shown({s, sequence, 8, 0.0, 10.0}, held, now);
    }
    std::vector<ScreenMessage> screen() {
        std::vector<ScreenMessage> out;
        controls.screenMessages(now, out);
        return out;
    }
};

}  // namespace

// Each standing state is a badge of its own, in the title's order; the read-out comes first
// and news last, for five seconds; an error stays until the next news.
TEST(HostControlsScreen, BadgesNewsAndTheError) {
    Session s;
    s.show(Screen::run, 3);
    EXPECT_TRUE(s.screen().empty()) << "nothing to say, nothing on the screen";
    s.press(HostKey::pause);
    s.controls.setCapsLock(true, s.now);
    s.controls.recordingStarted(s.now - 7s);
    EXPECT_EQ(s.screen(), (std::vector<ScreenMessage>{
                              {Kind::badge, "paused"},
                              {Kind::badge, "\u25cf recording 0:07"},
                              {Kind::badge, "Caps Lock is on: only lowercase c and n act"},
                          }));
    s.controls.news("saved three-body-1.png", s.now);
    s.press(HostKey::readout);
    std::vector<ScreenMessage> m = s.screen();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m.front().kind, Kind::readout);
    EXPECT_EQ(m.front().text.rfind("sequence 3 of 8 \u00b7 t 0.00 of 10.00 \u00b7 ", 0), 0u);
    EXPECT_EQ(m.back(), (ScreenMessage{Kind::news, "saved three-body-1.png"}));
    s.now += newsShown - 1ms;
    EXPECT_EQ(s.screen().back().kind, Kind::news) << "news shows for five seconds";
    s.now += 1ms;
    EXPECT_EQ(s.screen().back().kind, Kind::badge) << "and then not";
    s.controls.error("bad.toml:3:7: masses of body 2: must be 0 or more, found -0.1", s.now);
    s.now += 1h;
    EXPECT_EQ(s.screen().back().kind, Kind::error) << "an error stays";
    s.controls.news("2,000 steps a second", s.now);
    EXPECT_EQ(s.screen().back(), (ScreenMessage{Kind::news, "2,000 steps a second"}));
    s.now += newsShown;
    EXPECT_NE(s.screen().back().kind, Kind::error) << "the next news took the error's place";
}

// A held end is a badge, in the title's words.
TEST(HostControlsScreen, TheHeldBadge) {
    Session s({.hold = true});
    s.show(Screen::runEnded, 4, 4);
    EXPECT_EQ(s.screen(),
              (std::vector<ScreenMessage>{{Kind::badge, "run 4 ended; Pause goes on"}}));
}

// Page Down and Page Up: with the presenter's keys, forward and back, and each run's end held;
// without them, the program's keys as before.
TEST(HostControlsScreen, ThePresentersKeys) {
    struct Case {
        bool presenter;
        HostKey key;
        std::optional<WalkKey> walk;
        bool toProgram;
    };
    const Case cases[] = {
        {true, HostKey::presenterForward, WalkKey::forward, false},
        {true, HostKey::presenterBack, WalkKey::back, false},
        {false, HostKey::presenterForward, std::nullopt, true},
        {false, HostKey::presenterBack, std::nullopt, true},
    };
    for (const Case& c : cases) {
        Session s({.presenter = c.presenter});
        s.show(Screen::page, 2);
        const HostActions a = s.press(c.key);
        EXPECT_EQ(a.walk, c.walk) << c.presenter << static_cast<int>(c.key);
        EXPECT_EQ(a.toProgram, c.toProgram) << c.presenter << static_cast<int>(c.key);
        EXPECT_EQ(s.controls.holding(), c.presenter) << "the presenter holds each end";
    }
    Session plain;
    EXPECT_TRUE(plain.controls.press(HostKey::presenterForward, true, plain.now).toProgram)
        << "held down, Page Down repeats for the program as before";
    Session held({.presenter = true});
    held.show(Screen::runEnded, 2, 2);
    EXPECT_TRUE(held.press(HostKey::presenterForward).goOn) << "forward from a held end goes on";
}

// Esc leaves full screen and stops there; outside full screen it is the program's.
TEST(HostControlsScreen, EscLeavesFullScreen) {
    Session s;
    HostActions a = s.press(HostKey::leaveFullScreen);
    EXPECT_TRUE(a.toProgram);
    EXPECT_TRUE(s.controls.press(HostKey::leaveFullScreen, true, s.now).toProgram);
    EXPECT_FALSE(a.fullScreen);
    s.controls.setFullScreen(true);
    a = s.press(HostKey::leaveFullScreen);
    EXPECT_TRUE(a.fullScreen);
    EXPECT_FALSE(a.toProgram);
}

// Paused in a run, Alt+Period steps up to its end, which is held: one Pause goes on, and the
// program is no longer paused.
TEST(HostControlsScreen, OnePauseAfterSteppingPastAHeldEnd) {
    Session s({.hold = true});
    s.show(Screen::run, 5);
    EXPECT_TRUE(*s.press(HostKey::pause).paused);
    EXPECT_GT(s.press(HostKey::step).stepsGranted, 0);
    s.show(Screen::runEnded, 5, 5);
    const HostActions a = s.press(HostKey::pause);
    EXPECT_TRUE(a.goOn);
    ASSERT_TRUE(a.paused);
    EXPECT_FALSE(*a.paused);
    EXPECT_FALSE(s.controls.paused());
}
