/*
 * Checks the classroom helpers and the key panel against results written out by hand: where the
 * walk keys lead, how far a paused step goes, what the read-out and standing texts say, when the
 * idle time is over and which pixels the panel covers. Each test builds its own position, times or
 * surface and passes them in, so none depends on a real clock, a window or another test. Two small
 * helpers build positions and turn jumps into strings, which keeps the tables to one line a case.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "display/font.h"
#include "interactive/classroom.h"
#include "interactive/key_panel.h"

using namespace threebody;

namespace {

using Screen = Whereabouts::Screen;

// Sequence 0 serves for screens that belong to no sequence. The end time is left at its default,
// so tests that show it set it themselves.
Whereabouts at(Screen s, int sequence = 0, int count = 8) {
    Whereabouts w;
    w.screen = s;
    w.sequence = sequence;
    w.sequenceCount = count;
    return w;
}

// Flattens a jump to a string, so that one literal states the expected result and a failure reads
// plainly. The sequence number appears for pages only; on the title or credits it is not compared.
std::string name(const std::optional<ScreenJump>& j) {
    if (!j)
        return "nothing";
    switch (j->screen) {
        case Screen::title:
            return "title";
        case Screen::page:
            return "page" + std::to_string(j->sequence);
        case Screen::credits:
            return "credits";
        // No row expects "other", so a jump to any further screen fails.
        default:
            return "other";
    }
}

}  // namespace

// Every case of the walk keys' rules, for the eight built-in sequences and a story of three.
TEST(Classroom, TheWalkKeysGoWhereTheRulesSay) {
    // Sequences count from 1.
    struct Case {
        Whereabouts here;
        WalkKey key;
        const char* to;
    };
    // The edges matter most: back from page 1 leads to the title, forward from the last page to
    // the credits, and back from the credits to the page numbered by the sequence count, 8 or 3
    // here. Back from a run goes to that run's own page, not to the one before.
    const Case cases[] = {
        // Back.
        {at(Screen::run, 3), WalkKey::back, "page3"},
        {at(Screen::runEnded, 3), WalkKey::back, "page3"},
        {at(Screen::page, 5), WalkKey::back, "page4"},
        {at(Screen::page, 1), WalkKey::back, "title"},
        {at(Screen::run, 1), WalkKey::back, "page1"},
        {at(Screen::title), WalkKey::back, "nothing"},
        {at(Screen::introduction), WalkKey::back, "nothing"},
        {at(Screen::credits), WalkKey::back, "page8"},
        {at(Screen::credits, 0, 3), WalkKey::back, "page3"},
        {at(Screen::starting), WalkKey::back, "nothing"},
        // Forward.
        {at(Screen::title), WalkKey::forward, "page1"},
        {at(Screen::introduction), WalkKey::forward, "page1"},
        {at(Screen::page, 4), WalkKey::forward, "page5"},
        {at(Screen::run, 4), WalkKey::forward, "page5"},
        {at(Screen::runEnded, 7), WalkKey::forward, "page8"},
        {at(Screen::page, 8), WalkKey::forward, "credits"},
        {at(Screen::run, 8), WalkKey::forward, "credits"},
        {at(Screen::page, 3, 3), WalkKey::forward, "credits"},
        {at(Screen::page, 2, 3), WalkKey::forward, "page3"},
        {at(Screen::credits), WalkKey::forward, "nothing"},
        {at(Screen::starting), WalkKey::forward, "nothing"},
        // The title.
        {at(Screen::run, 6), WalkKey::title, "title"},
        {at(Screen::page, 2), WalkKey::title, "title"},
        {at(Screen::introduction), WalkKey::title, "title"},
        {at(Screen::credits), WalkKey::title, "title"},
        {at(Screen::title), WalkKey::title, "nothing"},
    };
    // EXPECT rather than ASSERT, so one run reports every wrong row.
    for (const Case& c : cases) {
        EXPECT_EQ(name(walkTarget(c.here, c.key)), c.to)
            << "screen " << static_cast<int>(c.here.screen) << " sequence " << c.here.sequence
            << " of " << c.here.sequenceCount << ", key " << static_cast<int>(c.key);
    }
}

// A sixtieth of a second's steps, rounded up, at least one; 100 unpaced.
TEST(Classroom, APausedStepIsASixtiethOfASecondsSteps) {
    // The pace divided by 60, rounded up: 2000 / 60 = 33.3 gives 34, and 60 and 61 lie on either
    // side of a step, giving 1 and 2. A pace of 0 means unpaced.
    const std::pair<long long, long long> cases[] = {
        {2000, 34}, {1, 1}, {59, 1}, {60, 1}, {61, 2}, {120, 2}, {121, 3}, {10'000'000, 166'667},
        {0, 100},
    };
    for (const auto& [pace, steps] : cases)
        EXPECT_EQ(pausedStepCount(pace), steps) << pace;
}

TEST(Classroom, TheReadOutSaysWhereAndWhen) {
    Whereabouts w = at(Screen::run, 3);
    // Only the screens that show a time, here run and page, use the end time.
    w.endTime = 7.0;
    EXPECT_EQ(readoutText(w, 2.414, 2000),
              "sequence 3 of 8 \u00b7 t 2.41 of 7.00 \u00b7 2,000 steps a second");
    // Rounded to the nearest hundredth, as it is shown.
    EXPECT_EQ(readoutText(w, 2.4151, 1),
              "sequence 3 of 8 \u00b7 t 2.42 of 7.00 \u00b7 1 step a second");
    w.screen = Screen::page;
    EXPECT_EQ(readoutText(w, 0.0, 0),
              "sequence 3 of 8 \u00b7 t 0.00 of 7.00 \u00b7 as fast as it goes");
    // Credits and title show neither a sequence nor a time, just their name and the pace.
    EXPECT_EQ(readoutText(at(Screen::credits), 0.0, 4000), "credits \u00b7 4,000 steps a second");
    EXPECT_EQ(readoutText(at(Screen::title), 0.0, 4000), "title \u00b7 4,000 steps a second");
}

// The page writes the read-out from its run loop into a string reserved once: the longest one
// (a story of fifty sequences, times of a far-reaching run, the highest pace) fits, so the
// string never grows there.
TEST(Classroom, TheLongestReadOutFitsItsReservedString) {
    Whereabouts w = at(Screen::run, 50);
    w.sequenceCount = 50;
    w.endTime = 1e300;
    std::string out;
    out.reserve(readoutTextMaxBytes);
    // Taken after the reserve, so an unchanged address at the end shows that writing did not
    // reallocate.
    const char* const storage = out.data();
    writeReadoutText(w, -1e300, 10'000'000, out);
    EXPECT_EQ(out.data(), storage) << out.size() << " bytes";
    EXPECT_EQ(out, readoutText(w, -1e300, 10'000'000));
    // Looks for the end of the text itself, because the comparison above would also pass if both
    // functions cut it short in the same way.
    EXPECT_TRUE(out.ends_with(" \u00b7 10,000,000 steps a second")) << out;
}

TEST(Classroom, StandingStatesAndTheirTexts) {
    EXPECT_EQ(heldText(2), "run 2 ended; Pause goes on");
    // Empty parts must leave no separator behind: four parts, two of them empty, are joined by a
    // single "; ".
    EXPECT_EQ(joinStanding({"", "paused", "", capsLockText}),
              "paused; Caps Lock is on: only lowercase c and n act");
    EXPECT_EQ(joinStanding({"", ""}), "");
    EXPECT_TRUE(capsLockMatters(at(Screen::run, 1)));
    EXPECT_TRUE(capsLockMatters(at(Screen::page, 1)));
    EXPECT_FALSE(capsLockMatters(at(Screen::title)));
    EXPECT_TRUE(capsLockMatters(at(Screen::credits))) << "capital C ends the program there";
}

// The test's own clock: sixty seconds of it, not one less.
TEST(Classroom, TheLoopsIdleRuleTakesSixtySeconds) {
    using namespace std::chrono;
    // An arbitrary starting point; both times are arguments, so the test never waits. The bound is
    // inclusive: 59.999 seconds is too short and 60 is enough.
    const steady_clock::time_point shown{seconds(1000)};
    EXPECT_FALSE(loopIdleOver(shown, shown));
    EXPECT_FALSE(loopIdleOver(shown, shown + seconds(59) + milliseconds(999)));
    EXPECT_TRUE(loopIdleOver(shown, shown + seconds(60)));
    EXPECT_TRUE(loopIdleOver(shown, shown + minutes(5)));
}

// The panel covers its box alone, with a border, and its text is the program's font.
TEST(Classroom, TheKeyPanelIsDrawnInItsBoxInTheProgramsFont) {
    Surface s;
    // A background colour that the checks below expect nowhere inside the panel's border, so a
    // stray pixel outside the box shows up.
    s.fill(colour::lightBlue);
    drawKeyPanel(s);
    // Panel columns and rows count from 1, hence the subtraction; right and bottom are the last
    // pixels inside the box.
    const int left = (keyPanelFirstColumn - 1) * cellWidth;
    const int top = (keyPanelFirstRow - 1) * cellHeight;
    const int right = left + keyPanelColumns * cellWidth - 1;
    const int bottom = top + keyPanelRows * cellHeight - 1;
    // Checked before the loop, which visits only pixels on the surface and would not notice a
    // border lying beyond it.
    ASSERT_LE(right, surfaceWidth - 1);
    ASSERT_LE(bottom, surfaceHeight - 1);
    for (int y = 0; y < surfaceHeight; ++y) {
        for (int x = 0; x < surfaceWidth; ++x) {
            const int c = s[static_cast<std::size_t>(y * surfaceWidth + x)];
            const bool inside = x >= left && x <= right && y >= top && y <= bottom;
            if (!inside) {
                // ASSERT stops at the first wrong pixel, where EXPECT could report one failure for
                // nearly every pixel of the surface.
                ASSERT_EQ(c, colour::lightBlue) << x << "," << y;
            } else if (x == left || x == right || y == top || y == bottom) {
                ASSERT_EQ(c, colour::yellow) << x << "," << y;
            }
        }
    }
    // Every line fits inside the border, keys and action apart.
    for (const KeyPanelLine& l : keyPanelLines) {
        // Strictly less, so at least one blank cell separates the keys from the action.
        EXPECT_LT(l.keys.size(), static_cast<std::size_t>(keyPanelKeysWidth)) << l.keys;
        // The leading 2 is the two cells to the left of the keys; two more stay free on the right.
        EXPECT_LE(2 + keyPanelKeysWidth + static_cast<int>(l.action.size()), keyPanelColumns - 2)
            << l.action;
    }
    // The first line's first key cell, "P", bit for bit.
    const Glyph& p = fontGlyphs['P'];
    // Two cells in from the panel's left edge and, below, three down from its top: the first
    // column and row count from 1, so adding 1 and 2 gives offsets of 2 and 3.
    const int x0 = (keyPanelFirstColumn + 1) * cellWidth;
    const int y0 = (keyPanelFirstRow + 2) * cellHeight;
    for (int y = 0; y < cellHeight; ++y) {
        for (int x = 0; x < cellWidth; ++x) {
            // The 0x80 bit is the leftmost pixel. Unlit bits are compared too, so the cell's
            // background must be black.
            const bool on = (p[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
            EXPECT_EQ(s[static_cast<std::size_t>((y0 + y) * surfaceWidth + x0 + x)],
                      on ? colour::white : colour::black)
                << x << "," << y;
        }
    }
}
