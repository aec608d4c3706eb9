// The host-side controls alone, through a classroom session, on a clock the test moves. The
// expected texts and numbers are the README's key table and the window's: a pace of 2,000
// steps a second halving and doubling between 1 and 10,000,000, news for five seconds.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>

#include "interactive/host_controls.h"

using namespace threebody;
using namespace std::chrono_literals;

namespace {

using Screen = Whereabouts::Screen;
const std::string title = "The Three-Body Problem";
const std::string dash = " \u2014 ";
const std::string readoutOn3 = "sequence 3 of 8 \u00b7 t 0.00 of 10.00 \u00b7 ";

ShownPosition at(Screen s, int sequence = 0, double time = 0.0, double end = 0.0) {
    return {s, sequence, 8, time, end};
}

// A session: the controls and a clock that only the test moves.
struct Session {
    ControlsTime now = ControlsTime{} + 1000h;
    HostControls controls;
    explicit Session(HostControlsSettings s = {}) : controls(s) {}
    HostActions press(HostKey k, bool repeat = false) { return controls.press(k, repeat, now); }
    void show(ShownPosition p, int held = 0) { controls.shown(p, held, now); }
    std::string text() { return controls.title(now); }
    void wait(ControlsClock::duration d) { now += d; }
};

std::string paceWords(long long sps) {
    if (sps == 0)
        return "as fast as it goes";
    std::string digits = std::to_string(sps), grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped + (sps == 1 ? " step a second" : " steps a second");
}

}  // namespace

// From 2,000 up: 4,000 … 8,192,000 (2,000 × 2^12, the last within 10,000,000), then unpaced
// and no further; and back down the same ladder to 2,000 × 2^-10 (about 2; 2^-11 is under 1),
// where it stays. Each change is news; Alt+0 is the starting pace again.
TEST(HostControls, ThePaceLadderBothWays) {
    Session s;
    std::vector<long long> up;
    for (int k = 1; std::ldexp(2000.0, k) <= 10'000'000; ++k)
        up.push_back(std::llround(std::ldexp(2000.0, k)));
    ASSERT_EQ(up.size(), 12u);
    for (const long long expected : up) {
        const HostActions a = s.press(HostKey::faster);
        ASSERT_TRUE(a.pace);
        EXPECT_EQ(*a.pace, expected);
        EXPECT_EQ(s.text(), title + dash + paceWords(expected));
    }
    for (int i = 0; i < 2; ++i) {
        const HostActions a = s.press(HostKey::faster);
        ASSERT_TRUE(a.pace);
        EXPECT_EQ(*a.pace, unpacedStepsPerSecond);
        EXPECT_EQ(s.text(), title + dash + "as fast as it goes");
    }
    for (auto it = up.rbegin(); it != up.rend(); ++it)
        EXPECT_EQ(*s.press(HostKey::slower).pace, *it);
    EXPECT_EQ(*s.press(HostKey::slower).pace, 2000);
    EXPECT_EQ(*s.press(HostKey::slower).pace, 2000 / 2);
    for (int k = -2; k >= -10; --k)
        EXPECT_EQ(*s.press(HostKey::slower).pace, std::llround(std::ldexp(2000.0, k))) << k;
    EXPECT_EQ(*s.press(HostKey::slower).pace, 2) << "no slower than one step a second";
    EXPECT_EQ(s.controls.stepsPerSecond(), 2);
    EXPECT_EQ(*s.press(HostKey::startingPace).pace, 2000);
    EXPECT_EQ(s.text(), title + dash + "2,000 steps a second");
    // Started unpaced (--rate max), Alt+0 is unpaced again and one halving is 10,000,000.
    Session max({.stepsPerSecond = unpacedStepsPerSecond});
    EXPECT_EQ(*max.press(HostKey::slower).pace, 10'000'000);
    EXPECT_EQ(*max.press(HostKey::slower).pace, 5'000'000);
    EXPECT_EQ(*max.press(HostKey::startingPace).pace, unpacedStepsPerSecond);
}

// Held down, the pace keys and Alt+Period act again on every repeat; the rest act once.
TEST(HostControls, OnlyThePaceAndStepKeysRepeat) {
    for (const HostKeyEntry& e : hostKeyTable) {
        Session s;
        s.show(at(Screen::run, 1, 0.5, 3.4));
        s.press(HostKey::pause);
        const HostActions first = s.press(e.key, false);
        const HostActions again = s.press(e.key, true);
        const bool repeats =
            e.key == HostKey::slower || e.key == HostKey::faster || e.key == HostKey::step;
        EXPECT_EQ(e.repeats, repeats) << e.name;
        const bool acted = again.pace || again.paused || again.hold || again.walk ||
                           again.stepsGranted > 0 || again.savePicture || again.startRecording ||
                           again.stopRecording || again.fullScreen || again.openStory ||
                           again.redraw || again.goOn;
        EXPECT_EQ(acted, repeats) << e.name;
        (void)first;
    }
}

// News stays exactly five seconds; a standing state stays behind it; an error stays until the
// next news, which then lasts its five seconds.
TEST(HostControls, NewsLastsFiveSecondsAndAnErrorStays) {
    Session s;
    s.press(HostKey::pause);
    EXPECT_EQ(s.text(), title + dash + "paused");
    s.controls.news("saved threebody-1.png", s.now);
    EXPECT_EQ(s.controls.nextTitleChange(s.now), s.now + 5s);
    s.wait(5s - 1ms);
    EXPECT_EQ(s.text(), title + dash + "saved threebody-1.png" + dash + "paused");
    s.wait(1ms);
    EXPECT_EQ(s.text(), title + dash + "paused");
    s.controls.error("story.toml:3:7: masses of body 2: must be 0 or more", s.now);
    EXPECT_EQ(s.controls.nextTitleChange(s.now), ControlsTime::max());
    s.wait(10min);
    EXPECT_EQ(s.text(), title + dash + "story.toml:3:7: masses of body 2: must be 0 or more" +
                            dash + "paused");
    s.press(HostKey::slower);
    s.wait(4999ms);
    EXPECT_EQ(s.text(), title + dash + "1,000 steps a second" + dash + "paused");
    s.wait(1ms);
    EXPECT_EQ(s.text(), title + dash + "paused");
    s.press(HostKey::pause);
    EXPECT_EQ(s.text(), title) << "going on says nothing more";
}

// A new start (a story, the start again) ends the last one's error; news it said on the way
// (the story taken) shows out its five seconds.
TEST(HostControls, AnErrorEndsAtTheNextStartAndNewsDoesNot) {
    Session s;
    s.controls.error("rate \"fast\" is not a number", s.now);
    s.wait(1min);
    s.controls.startedAgain();
    EXPECT_EQ(s.text(), title);
    s.controls.news("two.toml: 2 sequences", s.now);
    s.wait(1s);
    s.controls.startedAgain();
    EXPECT_EQ(s.text(), title + dash + "two.toml: 2 sequences");
    s.wait(4s);
    EXPECT_EQ(s.text(), title);
}

// A run's end held: the title says so; Pause and Alt+Right go on without pausing; Alt+H off
// lets it go; the setting starts as --hold gives it.
TEST(HostControls, HoldKeepsARunsEndUntilPause) {
    Session s;
    EXPECT_FALSE(s.controls.holding());
    HostActions a = s.press(HostKey::hold);
    ASSERT_TRUE(a.hold);
    EXPECT_TRUE(*a.hold);
    EXPECT_TRUE(s.controls.holding());
    EXPECT_EQ(s.text(), title + dash + "holding each run's end");
    s.wait(5s);
    s.show(at(Screen::runEnded, 3, 10.0, 10.0), 3);
    EXPECT_EQ(s.text(), title + dash + "run 3 ended; Pause goes on");
    a = s.press(HostKey::pause);
    EXPECT_TRUE(a.goOn);
    EXPECT_FALSE(a.paused) << "Pause at a held end goes on; it does not pause";
    EXPECT_FALSE(s.controls.paused());
    EXPECT_EQ(s.text(), title);
    s.show(at(Screen::runEnded, 4, 10.0, 10.0), 4);
    a = s.press(HostKey::forward);
    EXPECT_TRUE(a.goOn);
    EXPECT_FALSE(a.walk) << "forward from a held end is going on";
    s.show(at(Screen::runEnded, 5, 38.0, 38.0), 5);
    a = s.press(HostKey::back);
    EXPECT_FALSE(a.goOn);
    ASSERT_TRUE(a.walk);
    EXPECT_EQ(*a.walk, WalkKey::back);
    a = s.press(HostKey::hold);
    ASSERT_TRUE(a.hold);
    EXPECT_FALSE(*a.hold);
    EXPECT_TRUE(a.goOn) << "holding off lets the held end go on";
    EXPECT_EQ(s.text(), title + dash + "not holding run ends");
    Session held({.hold = true});
    EXPECT_TRUE(held.controls.holding());
    EXPECT_FALSE(*held.press(HostKey::hold).hold);
}

// The walk keys ask the program side for their walk, which leads where the README says from
// every screen of an eight-sequence walk.
TEST(HostControls, WalkFromEveryScreen) {
    Session s;
    EXPECT_EQ(s.press(HostKey::back).walk, WalkKey::back);
    EXPECT_EQ(s.press(HostKey::forward).walk, WalkKey::forward);
    EXPECT_EQ(s.press(HostKey::toTitle).walk, WalkKey::title);

    struct Case {
        Screen screen;
        int sequence;
        WalkKey key;
        std::optional<ScreenJump> to;
    };
    const auto page = [](int k) { return std::optional<ScreenJump>(ScreenJump{Screen::page, k}); };
    const std::optional<ScreenJump> titleJump = ScreenJump{Screen::title, 0};
    const std::optional<ScreenJump> credits = ScreenJump{Screen::credits, 0};
    const std::optional<ScreenJump> nothing;
    std::vector<Case> cases = {
        {Screen::title, 0, WalkKey::back, nothing},
        {Screen::title, 0, WalkKey::forward, page(1)},
        {Screen::title, 0, WalkKey::title, nothing},
        {Screen::introduction, 0, WalkKey::back, nothing},
        {Screen::introduction, 0, WalkKey::forward, page(1)},
        {Screen::introduction, 0, WalkKey::title, titleJump},
        {Screen::credits, 0, WalkKey::back, page(8)},
        {Screen::credits, 0, WalkKey::forward, nothing},
        {Screen::credits, 0, WalkKey::title, titleJump},
    };
    for (int k = 1; k <= 8; ++k) {
        cases.push_back({Screen::page, k, WalkKey::back, k == 1 ? titleJump : page(k - 1)});
        cases.push_back({Screen::page, k, WalkKey::forward, k == 8 ? credits : page(k + 1)});
        for (const Screen run : {Screen::run, Screen::runEnded}) {
            cases.push_back({run, k, WalkKey::back, page(k)});
            cases.push_back({run, k, WalkKey::forward, k == 8 ? credits : page(k + 1)});
        }
        for (const Screen any : {Screen::page, Screen::run, Screen::runEnded})
            cases.push_back({any, k, WalkKey::title, titleJump});
    }
    for (const Case& c : cases) {
        ProgramSide side(false);
        Whereabouts w;
        w.screen = c.screen;
        w.sequence = c.sequence;
        w.sequenceCount = 8;
        side.shown(w, s.now);
        const std::optional<ScreenJump> to = side.walk(c.key);
        SCOPED_TRACE(::testing::Message() << "screen " << static_cast<int>(c.screen) << " "
                                          << c.sequence << " key " << static_cast<int>(c.key));
        ASSERT_EQ(to.has_value(), c.to.has_value());
        if (to) {
            EXPECT_EQ(to->screen, c.to->screen);
            EXPECT_EQ(to->sequence, c.to->sequence);
        }
    }
}

// Alt+Period: paused in a run only, a sixtieth of a second's steps at the pace, rounded up
// (34 at 2,000, 17 at 1,000, 1 at 2), 100 when unpaced; still paused.
TEST(HostControls, StepsWhilePausedInARun) {
    Session s;
    s.show(at(Screen::run, 1, 0.5, 3.4));
    EXPECT_EQ(s.press(HostKey::step).stepsGranted, 0) << "not paused";
    s.press(HostKey::pause);
    HostActions a = s.press(HostKey::step);
    EXPECT_EQ(a.stepsGranted, 34);
    EXPECT_FALSE(a.paused) << "still paused";
    EXPECT_EQ(s.press(HostKey::step, true).stepsGranted, 34) << "held, it steps again";
    s.press(HostKey::slower);
    EXPECT_EQ(s.press(HostKey::step).stepsGranted, 17);
    for (int i = 0; i < 12; ++i)
        s.press(HostKey::slower);
    EXPECT_EQ(s.controls.stepsPerSecond(), 2);
    EXPECT_EQ(s.press(HostKey::step).stepsGranted, 1);
    for (int i = 0; i < 30; ++i)
        s.press(HostKey::faster);
    EXPECT_EQ(s.press(HostKey::step).stepsGranted, 100);
    for (const Screen other : {Screen::page, Screen::runEnded, Screen::title, Screen::credits}) {
        s.show(at(other, other == Screen::title || other == Screen::credits ? 0 : 1));
        EXPECT_EQ(s.press(HostKey::step).stepsGranted, 0) << static_cast<int>(other);
    }
}

// Alt+I: the read-out names the screen, the time and the pace, and is rewritten at most every
// quarter of a second however often the time moves.
TEST(HostControls, TheReadoutIsRewrittenAtMostFourTimesASecond) {
    Session s;
    s.show(at(Screen::title));
    s.press(HostKey::readout);
    EXPECT_EQ(s.text(), title + dash + "title \u00b7 2,000 steps a second");
    s.show(at(Screen::page, 3, 0.0, 10.0));
    s.wait(250ms);
    EXPECT_EQ(s.text(), title + dash + readoutOn3 + "2,000 steps a second");
    s.show(at(Screen::run, 3, 1.234, 10.0));
    s.wait(100ms);
    EXPECT_EQ(s.text(), title + dash + readoutOn3 + "2,000 steps a second") << "not yet";
    EXPECT_EQ(s.controls.nextTitleChange(s.now), s.now + 150ms);
    s.wait(150ms);
    EXPECT_EQ(s.text(),
              title + dash + "sequence 3 of 8 \u00b7 t 1.23 of 10.00 \u00b7 2,000 steps a second");
    s.show(at(Screen::credits));
    s.wait(250ms);
    EXPECT_EQ(s.text(), title + dash + "credits \u00b7 2,000 steps a second");
    s.press(HostKey::readout);
    EXPECT_EQ(s.text(), title);
}

// With the loop the credits left alone for a minute start again from the title; without it,
// or elsewhere, nothing does.
TEST(HostControls, TheLoopsIdleClockAtTheCredits) {
    const ControlsTime t0 = ControlsTime{} + 5000h;
    Whereabouts credits;
    credits.screen = Screen::credits;
    credits.sequenceCount = 8;
    ProgramSide loop(true);
    EXPECT_EQ(loop.loopDeadline(), ControlsTime::max()) << "not at the credits yet";
    loop.shown(credits, t0);
    EXPECT_EQ(loop.loopDeadline(), t0 + 60s);
    EXPECT_FALSE(loop.loopIdleOver(t0 + 60s - 1ms));
    EXPECT_TRUE(loop.loopIdleOver(t0 + 60s));
    // Shown again later (a walk back to them), the clock starts again.
    loop.shown(credits, t0 + 90s);
    EXPECT_FALSE(loop.loopIdleOver(t0 + 120s));
    EXPECT_TRUE(loop.loopIdleOver(t0 + 150s));
    ProgramSide once(false);
    once.shown(credits, t0);
    EXPECT_EQ(once.loopDeadline(), ControlsTime::max());
    EXPECT_FALSE(once.loopIdleOver(t0 + 1h));
}

// Alt+K shows and hides the panel and asks for the picture again; the panel lists every host
// key of the window by its words.
TEST(HostControls, TheKeyPanel) {
    Session s;
    EXPECT_FALSE(s.controls.keyPanelShown());
    EXPECT_TRUE(s.press(HostKey::keyPanel).redraw);
    EXPECT_TRUE(s.controls.keyPanelShown());
    EXPECT_EQ(s.text(), title) << "the panel is over the picture, not in the title";
    EXPECT_TRUE(s.press(HostKey::keyPanel).redraw);
    EXPECT_FALSE(s.controls.keyPanelShown());
}

// Caps Lock is a warning on a page, in a run and at the credits, where lowercase keys mean
// something their capitals do not; elsewhere any key goes on, and it says nothing.
TEST(HostControls, CapsLock) {
    const std::string caps = "Caps Lock is on: only lowercase c and n act";
    Session s;
    s.controls.setCapsLock(true, s.now);
    EXPECT_EQ(s.text(), title);
    for (const Screen where : {Screen::page, Screen::run, Screen::runEnded, Screen::credits}) {
        s.show(at(where, 2, 0.0, 3.3));
        EXPECT_EQ(s.text(), title + dash + caps) << static_cast<int>(where);
    }
    s.press(HostKey::pause);
    EXPECT_EQ(s.text(), title + dash + "paused; " + caps);
    s.controls.setCapsLock(false, s.now);
    EXPECT_EQ(s.text(), title + dash + "paused");
}

// The keys gone to the browser stand on every screen, after Caps Lock, until they come back.
TEST(HostControls, KeysAway) {
    const std::string away = "the keys went to the browser; click the picture to go on";
    const std::string caps = "Caps Lock is on: only lowercase c and n act";
    Session s;
    s.controls.setKeysAway(true, s.now);
    EXPECT_EQ(s.text(), title + dash + away);
    s.show(at(Screen::run, 2, 0.0, 3.3));
    s.controls.setCapsLock(true, s.now);
    EXPECT_EQ(s.text(), title + dash + caps + "; " + away);
    s.controls.setCapsLock(false, s.now);
    s.controls.setKeysAway(false, s.now);
    EXPECT_EQ(s.text(), title);
}

// A recording's clock in minutes and seconds from its start, paused or not; Alt+R again stops.
TEST(HostControls, ARecordingsElapsedTime) {
    Session s;
    HostActions a = s.press(HostKey::record);
    EXPECT_TRUE(a.startRecording);
    EXPECT_FALSE(s.controls.recording()) << "recording once the host has started it";
    s.controls.recordingStarted(s.now);
    EXPECT_EQ(s.text(), title + dash + "\u25cf recording 0:00");
    EXPECT_EQ(s.controls.nextTitleChange(s.now), s.now + 1s);
    s.wait(7500ms);
    EXPECT_EQ(s.text(), title + dash + "\u25cf recording 0:07");
    EXPECT_EQ(s.controls.nextTitleChange(s.now), s.now + 500ms);
    s.press(HostKey::pause);
    EXPECT_EQ(s.text(), title + dash + "paused, \u25cf recording 0:07");
    s.wait(58s);
    EXPECT_EQ(s.text(), title + dash + "paused, \u25cf recording 1:05");
    a = s.press(HostKey::record);
    EXPECT_TRUE(a.stopRecording);
    EXPECT_FALSE(a.startRecording);
    s.controls.recordingStopped(s.now);
    EXPECT_EQ(s.text(), title + dash + "paused");
}

// The break chord lets a paused program go, so that it ends at once.
TEST(HostControls, TheBreakChordResumes) {
    Session s;
    EXPECT_FALSE(s.controls.breakChord(s.now).paused);
    s.press(HostKey::pause);
    const HostActions a = s.controls.breakChord(s.now);
    ASSERT_TRUE(a.paused);
    EXPECT_FALSE(*a.paused);
}

// The keys that are the host's alone: the picture, the recording, full screen, the story
// chooser; a key outside the table does nothing.
TEST(HostControls, TheHostsOwnKeys) {
    Session s;
    EXPECT_TRUE(s.press(HostKey::savePicture).savePicture);
    EXPECT_TRUE(s.press(HostKey::fullScreen).fullScreen);
    EXPECT_TRUE(s.press(HostKey::openStory).openStory);
    const HostActions a = s.press(static_cast<HostKey>(200));
    EXPECT_FALSE(a.pace || a.paused || a.walk || a.savePicture || a.fullScreen);
    EXPECT_EQ(hostKeyNamed("faster"), HostKey::faster);
    EXPECT_EQ(hostKeyNamed("nothing"), HostKey::none);
}
