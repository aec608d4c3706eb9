#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/demonstration.h"
#include "presentation/catalogue.h"
#include "presentation/screens.h"
#include "support/recording_host.h"
#include "support/surface_model.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

// The whole program on a recording headless host.
struct Walk {
    RecordingHost host;
    std::unique_ptr<DisplayServices> ds = std::make_unique<DisplayServices>(host.headless);
    int status = -1;

    void keyAt(std::uint64_t poll, char c) {
        host.headless.script.push_back({poll, ordinaryKey(static_cast<std::uint8_t>(c)), false});
    }
    void breakAt(std::uint64_t poll) { host.headless.script.push_back({poll, {}, true}); }
    DemonstrationOptions options;
    void run() { status = runDemonstration(*ds, options); }
};

template <std::size_t N>
void drawLines(Surface& s, const std::array<ScreenLine, N>& lines) {
    for (const ScreenLine& l : lines)
        drawText(s, l.row, l.column, l.text, l.colour);
}

// How many iterations a run makes by time: the first whose running sum passes endTime.
std::uint64_t stepsByTime(const SequenceRecord& r) {
    std::uint64_t steps = 0;
    double t = 0.0;
    do {
        t += r.stepSize;
        ++steps;
    } while (!(t > r.endTime));
    return steps;
}

// The polls of a walk with the space bar: each of the eleven pages blocks at its first poll
// and is answered at the next; between pages, one poll per step of a run.
std::vector<std::uint64_t> firstWaitPolls() {
    std::vector<std::uint64_t> polls;
    std::uint64_t poll = 1;
    polls.push_back(poll);  // title
    poll += 2;
    polls.push_back(poll);  // introduction
    poll += 2;
    for (const SequenceRecord& r : sequenceCatalogue()) {
        polls.push_back(poll);  // the narration page
        poll += 2 + stepsByTime(r);
    }
    polls.push_back(poll);  // credits
    return polls;
}

}  // namespace

TEST(Demonstration, WalkThroughWithTheSpaceBarShowsEveryScreenInOrder) {
    Walk w;
    w.host.headless.keyWhenWaiting = ordinaryKey(' ');
    w.run();
    EXPECT_EQ(w.status, 0);
    EXPECT_FALSE(w.host.headless.starved);
    EXPECT_TRUE(w.host.headless.textScreenCleared);
    EXPECT_TRUE(w.host.headless.restored);
    EXPECT_EQ(w.host.headless.reportedErrors.size(), 0u);

    const std::vector<std::uint64_t> polls = firstWaitPolls();
    ASSERT_EQ(w.host.atWaits.size(), polls.size());
    for (std::size_t i = 0; i < polls.size(); ++i)
        EXPECT_EQ(w.host.atWaits[i].poll, polls[i]) << "wait " << i;
    EXPECT_EQ(w.host.headless.pollCount, polls.back() + 1);

    Surface title = layoutSurface();
    drawLines(title, titleScreen);
    EXPECT_EQ(differences(w.host.atWaits[0].surface, title), "") << "title";

    Surface intro = layoutSurface();
    drawLines(intro, introductionPage);
    EXPECT_EQ(differences(w.host.atWaits[1].surface, intro), "") << "introduction";

    Surface withPanel = layoutSurface();
    drawLines(withPanel, instructionPanel);
    for (const SequenceRecord& r : sequenceCatalogue()) {
        Surface page = withPanel;
        for (std::size_t i = 0; i < r.narration.size(); ++i)
            drawText(page, r.narration[i].row, 30, r.narration[i].text, 7);
        EXPECT_EQ(differences(w.host.atWaits[1 + r.number].surface, page), "")
            << "page " << r.number;
    }

    Surface credits = withPanel;
    drawLines(credits, creditsScreen);
    EXPECT_EQ(differences(w.host.atWaits[10].surface, credits), "") << "credits";
}

TEST(Demonstration, LowercaseCIsIgnoredOnANarrationPageAndUppercaseCStartsTheRun) {
    Walk w;
    w.keyAt(1, 'c');  // title: any key
    w.keyAt(2, 'n');  // introduction: any key
    w.keyAt(3, 'c');
    w.keyAt(4, 'c');
    w.keyAt(5, 'C');  // page 1 ends here
    w.keyAt(6, 'n');  // the first iteration of run 1 ends it
    w.run();
    // The script is used up at page 2, and the host ends the program there.
    EXPECT_EQ(w.status, 0);
    EXPECT_TRUE(w.host.headless.starved);
    EXPECT_EQ(w.host.headless.pollCount, 7u);
    ASSERT_FALSE(w.host.atWaits.empty());
    const Surface& page2 = w.host.atWaits.back().surface;
    EXPECT_TRUE(textShown(page2, 10, 30, "If we slightly change the starting", 7));
}

TEST(Demonstration, AStreamOfNRacesThroughToTheEnd) {
    Walk w;
    // One "n" per poll, as a held key with auto-repeat delivers them.
    for (std::uint64_t poll = 1; poll <= 100; ++poll)
        w.keyAt(poll, 'n');
    w.run();
    EXPECT_EQ(w.status, 0);
    EXPECT_FALSE(w.host.headless.starved);
    EXPECT_TRUE(w.host.headless.restored);
    // Title, introduction, then a page and a one-step run for each sequence, then the credits.
    EXPECT_EQ(w.host.headless.pollCount, 2u + 8u * 2u + 1u);
}

TEST(Demonstration, CKeysStillQueuedWhenARunEndsByTimeHoldTheNextPage) {
    const std::vector<std::uint64_t> polls = firstWaitPolls();
    const std::uint64_t lastOfRun1 = polls[3] - 1;
    Walk w;
    w.host.headless.keyWhenWaiting = ordinaryKey(' ');
    // Five "c" arrive together in the last iteration of run 1: it takes one, page 2 the rest.
    for (int i = 0; i < 5; ++i)
        w.keyAt(lastOfRun1, 'c');
    w.run();
    EXPECT_EQ(w.status, 0);
    ASSERT_GE(w.host.atWaits.size(), 4u);
    // Page 2 takes the other four and waits only when the queue is empty after the last.
    EXPECT_EQ(w.host.atWaits[3].poll, lastOfRun1 + 4);
    EXPECT_TRUE(
        textShown(w.host.atWaits[3].surface, 10, 30, "If we slightly change the starting", 7));
    EXPECT_EQ(w.host.atWaits.size(), 11u);
    // Three polls more than a walk without them: the four c instead of page 2's empty poll.
    EXPECT_EQ(w.host.headless.pollCount, polls.back() + 1 + 3);
}

TEST(Demonstration, CInARunWipesTheViewportButNotThePanelAndTheRingsDoNotReturn) {
    const std::uint64_t firstOfRun1 = firstWaitPolls()[2] + 2;
    Walk w;
    w.host.headless.keyWhenWaiting = ordinaryKey(' ');
    w.keyAt(firstOfRun1 + 99, 'c');
    // The picture at the next poll: the wipe, then the discs of one more iteration.
    w.host.headless.captureAtPoll = firstOfRun1 + 100;
    w.run();
    EXPECT_EQ(w.status, 0);
    ASSERT_TRUE(w.host.headless.captured);
    const Surface& s = *w.host.headless.captured;

    Surface expected = layoutSurface();
    drawLines(expected, instructionPanel);
    Surface outside = s;
    int lit = 0;
    for (int y = 17; y <= 330; ++y) {
        for (int x = 180; x <= 595; ++x) {
            lit += pixel(s, x, y) != 0;
            pixel(outside, x, y) = 0;
        }
    }
    EXPECT_EQ(differences(outside, expected), "");
    // Three discs of 15 pixels and nothing else: no trail, and no ring (12 more pixels each).
    EXPECT_EQ(lit, 45);
}

TEST(Demonstration, CtrlBreakAnywhereBringsTheClosingPromptOnlyOnAConsole) {
    const std::uint64_t firstOfRun1 = firstWaitPolls()[2] + 2;
    struct Case {
        const char* name;
        std::uint64_t atPoll;  // 0: already pressed when the program starts
        bool console;
        std::uint64_t pollsBeforeExit;
    };
    const Case cases[] = {
        {"start-up, console", 0, true, 0},
        {"start-up, no console", 0, false, 0},
        {"title wait, console", 1, true, 1},
        {"title wait, no console", 1, false, 1},
        {"run 1, console", firstOfRun1 + 500, true, firstOfRun1 + 500},
        {"run 1, no console", firstOfRun1 + 500, false, firstOfRun1 + 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w;
        w.host.headless.keyWhenWaiting = ordinaryKey(' ');
        w.host.headless.interactive = c.console;
        // A key typed with the chord, before the prompt: it must not answer the prompt.
        if (c.atPoll == 0) {
            w.ds->breakRequested.store(true);
            w.ds->keys.push(ordinaryKey('x'));
        } else {
            w.breakAt(c.atPoll);
            w.keyAt(c.atPoll, 'x');
        }
        w.run();
        EXPECT_EQ(w.status, 0);
        EXPECT_TRUE(w.host.headless.restored);
        EXPECT_EQ(w.host.headless.pauses, c.console ? 1 : 0);
        // On a console the prompt waits for one more key, which the host presses.
        EXPECT_EQ(w.host.headless.pollCount, c.pollsBeforeExit + (c.console ? 2 : 0));

        // "*Break*" at the cursor, the prompt at the start of the next row.
        bool breakShown = false, promptShown = false;
        for (int row = 1; row <= 25; ++row) {
            for (int column = 1; column <= 74; ++column)
                breakShown = breakShown || textShown(w.ds->surface, row, column, "*Break*", 7);
            promptShown = promptShown ||
                          textShown(w.ds->surface, row, 1, "Hit any key to return to system", 7);
        }
        EXPECT_TRUE(breakShown);
        EXPECT_EQ(promptShown, c.console);
    }
}

namespace {

// A walk with the space bar that also keeps the final picture of every run (the last poll
// before the next page's wait) and the world window at every wait.
struct FullWalk : Walk {
    std::vector<std::uint64_t> runEndPolls;  // where to keep the picture
    std::vector<Surface> runEnds;
    std::vector<WorldWindow> windows;

    explicit FullWalk(std::vector<std::uint64_t> polls) : runEndPolls(std::move(polls)) {
        host.headless.keyWhenWaiting = ordinaryKey(' ');
        host.headless.onPoll = [this](DisplayServices& d) {
            if (runEnds.size() < runEndPolls.size() &&
                host.headless.pollCount == runEndPolls[runEnds.size()])
                runEnds.push_back(d.surface);
        };
        host.headless.onWait = [this, record = host.headless.onWait](DisplayServices& d) {
            record(d);
            windows.push_back(d.worldWindow);
        };
    }
};

}  // namespace

TEST(Demonstration, StartingAtSequenceNShowsEveryLaterScreenAsTheWholeWalkDoes) {
    // Waits of the whole walk: 0 title, 1 introduction, 1 + k page k, 10 credits. Run k ends
    // at the poll before wait 2 + k.
    const std::vector<std::uint64_t> polls = firstWaitPolls();
    std::vector<std::uint64_t> plainRunEnds;
    for (int k = 1; k <= 8; ++k)
        plainRunEnds.push_back(polls[2 + k] - 1);
    FullWalk plain(plainRunEnds);
    plain.run();
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(plain.host.atWaits.size(), 11u);
    ASSERT_EQ(plain.runEnds.size(), 8u);

    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE("start at " + std::to_string(n));
        // The same polls, less the ones before page n; page n blocks at the first poll.
        const std::uint64_t shift = polls[1 + n] - 1;
        std::vector<std::uint64_t> runEnds;
        for (int k = n; k <= 8; ++k)
            runEnds.push_back(plainRunEnds[k - 1] - shift);
        FullWalk w(runEnds);
        w.options.firstSequence = n;
        w.run();
        EXPECT_EQ(w.status, 0);
        EXPECT_FALSE(w.host.headless.starved);
        EXPECT_TRUE(w.host.headless.restored);

        // Pages n to 8, then the credits: no title and no introduction.
        const std::size_t waits = static_cast<std::size_t>(10 - n);
        ASSERT_EQ(w.host.atWaits.size(), waits);
        for (std::size_t i = 0; i < waits; ++i) {
            const std::size_t same = static_cast<std::size_t>(1 + n) + i;
            EXPECT_EQ(w.host.atWaits[i].poll, polls[same] - shift) << "wait " << i;
            EXPECT_EQ(differences(w.host.atWaits[i].surface, plain.host.atWaits[same].surface), "")
                << (same == 10 ? std::string("credits") : "page " + std::to_string(same - 1));
        }
        EXPECT_EQ(w.host.headless.pollCount, polls.back() - shift + 1);

        // The masses and the world window carried over, so every run draws the same picture.
        ASSERT_EQ(w.runEnds.size(), runEnds.size());
        for (int k = n; k <= 8; ++k) {
            EXPECT_EQ(differences(w.runEnds[k - n], plain.runEnds[k - 1]), "") << "run " << k;
        }
        // At page n the window is what sequences 1 to n - 1 left: -1..1 until sequence 4 has
        // set -1.5..1.5.
        const double half = n >= 5 ? 1.5 : 1.0;
        ASSERT_FALSE(w.windows.empty());
        EXPECT_TRUE(w.windows[0].active);
        EXPECT_EQ(w.windows[0].x1, -half);
        EXPECT_EQ(w.windows[0].y1, -half);
        EXPECT_EQ(w.windows[0].x2, half);
        EXPECT_EQ(w.windows[0].y2, half);
        // And from sequence 4 on, whichever page it started at, the window is -1.5..1.5.
        for (int k = std::max(n, 5); k <= 8; ++k)
            EXPECT_EQ(w.windows[k - n].x2, 1.5) << "page " << k;
    }
}

TEST(Demonstration, AFirstSequenceOutsideOneToEightIsTheWholeDemonstration) {
    for (const int n : {0, 9, -1, 100}) {
        SCOPED_TRACE(n);
        Walk w;
        w.host.headless.keyWhenWaiting = ordinaryKey(' ');
        w.options.firstSequence = n;
        w.run();
        EXPECT_EQ(w.status, 0);
        EXPECT_EQ(w.host.headless.waitPolls, firstWaitPolls());
    }
}

TEST(Demonstration, FirstSequenceTextIsPlainDigitsOneToEight) {
    struct Case {
        const char* text;
        std::optional<int> want;
    };
    const Case cases[] = {
        {"1", 1},   {"4", 4},   {"8", 8},    {"07", 7},   {"0", {}},
        {"9", {}},  {"", {}},   {"+3", {}},  {"-3", {}},  {" 3", {}},
        {"3 ", {}}, {"3a", {}}, {"0x3", {}}, {"3.0", {}}, {"99999999999999999999", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseFirstSequence(c.text), c.want) << "'" << c.text << "'";
}
