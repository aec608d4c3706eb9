// What the bodies do, said and played live by the controls: description and sound on and
// off, the events as news spaced and merged on a fake clock, the run's summary, the
// conserved quantities in the read-out, and the sound feed that an audio callback drains.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "interactive/announcements.h"
#include "interactive/host_controls.h"
#include "interactive/live_run.h"

using namespace threebody;
using namespace std::chrono_literals;

namespace {

constexpr const char* dash = " \u2014 ";
const ControlsTime t0 = ControlsTime{} + 1000s;

Event eventOf(EventKind kind, double t, std::uint8_t bodies, const char* sentence) {
    Event e;
    e.kind = kind;
    e.t = t;
    e.bodies = bodies;
    const std::size_t n = std::strlen(sentence);
    std::memcpy(e.text.data(), sentence, n);
    e.length = static_cast<std::uint8_t>(n);
    return e;
}

ShownPosition inRun(int sequence, double time) {
    ShownPosition p;
    p.screen = Whereabouts::Screen::run;
    p.sequence = sequence;
    p.sequenceCount = 8;
    p.time = time;
    p.endTime = 38.0;
    return p;
}

std::string titleOf(const std::string& message) {
    return std::string(programTitle) + (message.empty() ? "" : dash + message);
}

}  // namespace

// The spacing and the merging, as a table of offers and of what is due when.
TEST(Announcer, AtMostOneAnnouncementInTwoSecondsTheRestMerged) {
    Announcer a;
    std::string said;
    EXPECT_FALSE(a.take(t0, said));
    EXPECT_EQ(a.nextDue(), Announcer::Time::max());

    a.offer("light red passes close to bright white", t0);
    ASSERT_TRUE(a.take(t0, said)) << "the first is said at once";
    EXPECT_EQ(said, "light red passes close to bright white");

    a.offer("the three are in a line", t0 + 500ms);
    a.offer("bright white leaves the picture", t0 + 900ms);
    a.offer("the three are in a line", t0 + 1200ms);  // waiting already: said once
    EXPECT_EQ(a.nextDue(), t0 + 2s);
    EXPECT_FALSE(a.take(t0 + 1999ms, said));
    ASSERT_TRUE(a.take(t0 + 2s, said));
    EXPECT_EQ(said, "the three are in a line; bright white leaves the picture");
    EXPECT_FALSE(a.take(t0 + 2s, said)) << "nothing more waits";

    // A quiet while: the next is said when it comes.
    a.offer("the triangle breaks up", t0 + 9s);
    ASSERT_TRUE(a.take(t0 + 9s, said));
    EXPECT_EQ(said, "the triangle breaks up");
}

TEST(Announcer, AnAnnouncementTooLongCountsTheRest) {
    Announcer a;
    std::string said;
    a.offer("first", t0);
    ASSERT_TRUE(a.take(t0, said));
    const std::string one = "light red passes close to bright white, number ";
    int offered = 0;
    for (; offered < 12; ++offered)
        a.offer(one + std::to_string(offered), t0 + 100ms);
    ASSERT_TRUE(a.take(t0 + 2s, said));
    EXPECT_LE(said.size(), Announcer::longest + 32);
    // Each sentence is 48 or 49 characters, 2 between them: four fit in 240.
    EXPECT_NE(said.find(one + "3"), std::string::npos) << said;
    EXPECT_EQ(said.find(one + "4"), std::string::npos) << said;
    EXPECT_TRUE(said.ends_with("; and 8 more events")) << said;

    // A summary comes after what still waits, whole however long.
    a.offer("light blue leaves the picture", t0 + 2500ms);
    const std::string summary = "Run 1 ended at t 3.4: " + std::string(300, 'x') + ".";
    a.offer(summary, t0 + 2600ms, true);
    ASSERT_TRUE(a.take(t0 + 4s, said));
    EXPECT_EQ(said, "light blue leaves the picture; " + summary);
}

TEST(RunSummary, TheRunsEventsInThePastTense) {
    const std::vector<Event> events = {
        eventOf(EventKind::triangleBreaksUp, 21.43, 7, "the triangle breaks up"),
        eventOf(EventKind::closePass, 31.49, 6, "bright white passes close to light blue"),
        eventOf(EventKind::leavesPicture, 32.02, 1, "light red leaves the picture"),
        eventOf(EventKind::escape, 33.0, 4,
                "light blue escapes, leaving light red and bright white bound"),
    };
    EXPECT_EQ(runSummary(5, 38.0, events),
              "Run 5 ended at t 38.0: the triangle broke up at t 21.4; bright white passed "
              "close to light blue at t 31.5; light red left the picture at t 32.0; light "
              "blue escaped, leaving light red and bright white bound at t 33.0.");
    EXPECT_EQ(runSummary(4, 10.0, {}), "Run 4 ended at t 10.0.");
    std::vector<Event> many(11, events[2]);
    EXPECT_TRUE(runSummary(1, 3.4, many).ends_with("; and 3 more.")) << runSummary(1, 3.4, many);
}

// Description off: the events are kept, nothing is said. On: news, spaced and merged, and
// the run's end summed up.
TEST(LiveDescription, EventsAreNewsOnlyWhileDescribing) {
    HostControls c({});
    c.shown(inRun(5, 0.01), 0, t0);
    c.runEvent(eventOf(EventKind::triangleBreaksUp, 15.06, 7, "the triangle breaks up"), t0);
    EXPECT_EQ(c.title(t0), titleOf(""));
    EXPECT_EQ(c.runEvents().size(), 1u);

    const HostActions on = c.press(HostKey::describe, false, t0 + 1s);
    ASSERT_TRUE(on.describe.has_value());
    EXPECT_TRUE(*on.describe);
    EXPECT_EQ(c.title(t0 + 1s), titleOf("description on"));
    EXPECT_TRUE(c.press(HostKey::describe, true, t0 + 1s).describe == std::nullopt)
        << "a held key toggles once";

    const auto at = t0 + 10s;
    c.runEvent(eventOf(EventKind::inALine, 17.49, 7, "the three are in a line"), at);
    EXPECT_LE(c.nextTitleChange(at), at) << "due at once";
    EXPECT_EQ(c.title(at), titleOf("the three are in a line"));
    c.runEvent(eventOf(EventKind::leavesPicture, 19.46, 2, "bright white leaves the picture"),
               at + 300ms);
    c.runEvent(eventOf(EventKind::leavesPicture, 20.28, 1, "light red leaves the picture"),
               at + 600ms);
    EXPECT_EQ(c.nextTitleChange(at + 600ms), at + 2s);
    EXPECT_EQ(c.title(at + 1900ms), titleOf("the three are in a line"));
    EXPECT_EQ(c.title(at + 2s),
              titleOf("bright white leaves the picture; light red leaves the picture"));
    EXPECT_EQ(c.announcementCount(), 2u);

    // The run's end, seen only as the next page (the main thread may miss the end itself).
    ShownPosition ended = inRun(5, 38.0);
    ended.screen = Whereabouts::Screen::page;
    ended.sequence = 6;
    ended.runsEnded = 1;
    ended.endedRun = 5;
    ended.endedAt = 38.0;
    c.shown(ended, 0, at + 3s);
    EXPECT_EQ(c.title(at + 4s),
              titleOf("Run 5 ended at t 38.0: the triangle broke up at t 15.1; the three were "
                      "in a line at t 17.5; bright white left the picture at t 19.5; light red "
                      "left the picture at t 20.3."));
    EXPECT_EQ(c.lastAnnouncement().substr(0, 22), "Run 5 ended at t 38.0:");

    // Off again: what waits is not said.
    c.press(HostKey::describe, false, at + 10s);
    c.runEvent(eventOf(EventKind::inALine, 40, 7, "the three are in a line"), at + 20s);
    EXPECT_EQ(c.title(at + 30s), titleOf(""));
    // A new run keeps only its own events.
    c.shown(inRun(6, 0.01), 0, at + 31s);
    EXPECT_TRUE(c.runEvents().empty());
}

TEST(LiveDescription, StartsOnWhenAskedAndTheSoundSaysWhyItCannotPlay) {
    HostControls c({.describe = true, .sound = true});
    EXPECT_TRUE(c.describing());
    EXPECT_TRUE(c.soundOn());
    c.soundUnavailable("no audio device (none here)", t0);
    EXPECT_FALSE(c.soundOn());
    EXPECT_EQ(c.title(t0), titleOf("no sound: no audio device (none here)"));
    const HostActions a = c.press(HostKey::sound, false, t0 + 1s);
    ASSERT_TRUE(a.sound.has_value());
    EXPECT_TRUE(*a.sound);
    EXPECT_EQ(c.title(t0 + 1s), titleOf("sound on"));
    EXPECT_FALSE(*c.press(HostKey::sound, false, t0 + 2s).sound);
    EXPECT_EQ(c.title(t0 + 2s), titleOf("sound off"));
}

// The read-out in a run adds the energy and the angular momentum and their relative change.
TEST(LiveDescription, TheReadoutAddsTheConservedQuantitiesInARun) {
    HostControls c({});
    c.press(HostKey::readout, false, t0);
    ShownPosition p = inRun(3, 2.41);
    p.endTime = 7.0;
    p.hasConserved = true;
    p.conservedAtStart = {-1.25, 0.5};
    p.conservedNow = {-1.25 * (1 + 2.1e-6), 0.5};
    c.shown(p, 0, t0);
    EXPECT_EQ(c.title(t0), titleOf("sequence 3 of 8 \u00b7 t 2.41 of 7.00 \u00b7 2,000 steps a "
                                   "second \u00b7 E -1.2500 (\u0394 -2.1e-6) \u00b7 L 0.5000 "
                                   "(\u0394 0)"));
    // On a page there is nothing to keep.
    p.screen = Whereabouts::Screen::page;
    c.shown(p, 0, t0 + 1s);
    EXPECT_EQ(c.title(t0 + 1s), titleOf("sequence 3 of 8 \u00b7 t 2.41 of 7.00 \u00b7 2,000 "
                                        "steps a second"));
}

// However the callback cuts the frames, it plays what one render a step would.
TEST(SoundFeed, PlaysTheStepsAsTheMixerRendersThemWhole) {
    const SoundScene scene{{1, 1, 1}, -1, 1};
    std::vector<SoundStep> steps;
    SoundStep start;
    start.reset = true;
    start.targets = voiceTargets(StateVector{-0.5, 0, 0.5, 0, 0.1, 0}, scene);
    steps.push_back(start);
    for (int k = 1; k <= 400; ++k) {
        SoundStep s;
        const double x = -0.5 + k * 0.002;
        s.targets = voiceTargets(StateVector{x, 0, 0.5, 0, 0.1 + k * 0.001, 0}, scene);
        s.frames = static_cast<std::uint32_t>(k * 44100 / 2000 - (k - 1) * 44100 / 2000);
        s.click = k % 97 == 0;
        steps.push_back(s);
    }
    // The model: the mixer alone, a render a step.
    SoundMixer mixer(liveSoundRate);
    std::vector<float> whole;
    for (const SoundStep& s : steps) {
        if (s.reset)
            mixer.reset(s.targets);
        if (s.click)
            mixer.click();
        std::vector<float> block(2 * s.frames);
        mixer.render(s.targets, block.data(), s.frames);
        whole.insert(whole.end(), block.begin(), block.end());
    }
    for (const std::size_t cut :
         {std::size_t{1}, std::size_t{7}, std::size_t{512}, std::size_t{1024}}) {
        SoundFeed feed;
        for (const SoundStep& s : steps)
            ASSERT_TRUE(feed.put(s));
        std::vector<float> live;
        std::vector<float> block(2 * cut);
        while (feed.waiting() > 0) {
            const std::size_t n = std::min<std::size_t>(cut, feed.waiting());
            feed.render(block.data(), n);
            live.insert(live.end(), block.begin(), block.begin() + 2 * n);
        }
        ASSERT_EQ(live.size(), whole.size()) << "cut " << cut;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_EQ(live[i], whole[i]) << "cut " << cut << ", sample " << i;
    }
}

TEST(SoundFeed, WaitsToPlayThenFadesToSilenceWhenDry) {
    SoundFeed feed;
    std::vector<float> out(2 * 256, 1.0f);
    feed.render(out.data(), 256);
    for (const float v : out)
        ASSERT_EQ(v, 0.0f) << "nothing fed: silence";
    SoundStep s;
    s.reset = true;
    s.targets.gain = {1, 1, 1};
    feed.put(s);
    s.reset = false;
    s.frames = 100;  // less than the 50 ms the sound waits for
    feed.put(s);
    feed.render(out.data(), 256);
    EXPECT_EQ(feed.waiting(), 100u) << "not played before 50 ms wait";
    for (int k = 0; k < 30; ++k)
        feed.put(s);
    feed.render(out.data(), 256);
    EXPECT_EQ(feed.waiting(), 3100u - 256u);
    // Far behind: the oldest are skipped down to 200 ms.
    for (int k = 0; k < 200; ++k)
        feed.put(s);
    feed.render(out.data(), 256);
    EXPECT_LE(feed.waiting(), SoundFeed::mostFrames);
}
