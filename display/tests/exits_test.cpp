// How the program exits: the break exit, the normal end and the error stop, each with and
// without a person at a console, and the status each gives.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "support.h"

using namespace threebody;
using namespace threebody::testing_support;

namespace {

// Closing text is expected in this colour whatever the program last chose: the first test below
// sets colour 12 and still looks for 7.
constexpr int closingColour = 7;
const std::string prompt = "Hit any key to return to system";

// Compares one text row, counted from 1, over the full surface width. Row 6 takes the scan lines
// from 5 * cellHeight up to, but not including, 6 * cellHeight, so a change in a neighbouring row
// does not count.
bool rowUnchanged(const Surface& before, const Surface& after, int row) {
    for (int y = (row - 1) * cellHeight; y < row * cellHeight; ++y)
        for (int x = 0; x < surfaceWidth; ++x)
            if (before[y * surfaceWidth + x] != after[y * surfaceWidth + x])
                return false;
    return true;
}

}  // namespace

TEST(BreakExit, WithoutAConsoleWritesBreakAndEndsAtOnce) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    setTextColour(l->ds, 12);
    setTextCursor(l->ds, 5, 10);
    const Surface before = l->ds.surface;
    l->keyAt(1, 'q');
    l->keyAt(1, 'r');
    l->breakAt(1);
    // This one poll brings in everything scripted for poll 1. Only q is handed over, so r is still
    // queued and the chord still pending when checkBreak runs; the leftover r gives the
    // empty-queue check its meaning.
    ASSERT_TRUE(pollKey(l->ds) == "q");
    EXPECT_EQ(endStatus([&] { checkBreak(l->ds); }), 0);
    EXPECT_TRUE(l->ds.keys.empty());
    EXPECT_TRUE(textShows(l->ds.surface, 5, 10, "*Break*", closingColour));
    // On a console the prompt would follow on row 6, under the *Break* on row 5. An untouched row
    // 6 shows that no prompt was drawn.
    EXPECT_TRUE(rowUnchanged(before, l->ds.surface, 6));
    EXPECT_TRUE(l->host.restored);
    EXPECT_EQ(l->ds.mode, DisplayMode::ended);
    EXPECT_TRUE(l->host.waitPolls.empty());
    EXPECT_EQ(l->host.pauses, 0);
    EXPECT_TRUE(l->host.reportedErrors.empty());
}

// Three keystrokes must fail to answer the prompt: r, left in the queue by the first poll, and the
// two that come in during the pause. Only z, scripted for poll 50, may end it.
TEST(BreakExit, OnAConsolePromptsAndTakesOneKeyTypedAfterThePrompt) {
    auto l = std::make_unique<Layer>();
    l->host.interactive = true;
    startUp(l->ds);
    setTextCursor(l->ds, 5, 10);
    l->keyAt(1, 'q');
    l->keyAt(1, 'r');
    l->breakAt(1);
    l->keyAt(50, 'z');
    // Typed before the prompt is shown: discarded, they do not answer it.
    l->host.keysDuringPause = {ordinaryKey('s'), extendedKey(0x48)};
    ASSERT_TRUE(pollKey(l->ds) == "q");
    EXPECT_EQ(endStatus([&] { checkBreak(l->ds); }), 0);
    EXPECT_TRUE(textShows(l->ds.surface, 5, 10, "*Break*", closingColour));
    EXPECT_TRUE(textShows(l->ds.surface, 6, 1, prompt, closingColour));
    EXPECT_EQ(l->ds.cursorRow, 7);
    EXPECT_EQ(l->ds.cursorColumn, 1);
    EXPECT_EQ(l->host.pauses, 1);
    EXPECT_EQ(l->host.nextInput, l->host.script.size()) << "the prompt took the key typed after it";
    // Had r or a key from the pause been accepted, the prompt would have ended without having to
    // block for z.
    EXPECT_EQ(l->host.waitPolls.size(), 1u);
    EXPECT_FALSE(l->host.starved);
    EXPECT_TRUE(l->host.restored);
}

TEST(BreakExit, TheBreakChordAlsoAnswersThePrompt) {
    auto l = std::make_unique<Layer>();
    l->host.interactive = true;
    startUp(l->ds);
    l->breakAt(1);
    l->breakAt(3);
    // The result is not looked at; the poll is there to bring in the first chord, which checkBreak
    // then acts on. The second chord comes at poll 3, for the prompt.
    pollKey(l->ds);
    EXPECT_EQ(endStatus([&] { checkBreak(l->ds); }), 0);
    EXPECT_EQ(l->host.nextInput, 2u);
    // A script that ran dry would also end with status 0, so this check is what separates an
    // answered prompt from an abandoned one.
    EXPECT_FALSE(l->host.starved);
    EXPECT_TRUE(l->host.restored);
}

TEST(BreakExit, OnAConsoleWithNoKeyComingStillEndsWithStatusZero) {
    auto l = std::make_unique<Layer>();
    l->host.interactive = true;
    startUp(l->ds);
    l->breakAt(1);
    pollKey(l->ds);
    EXPECT_EQ(endStatus([&] { checkBreak(l->ds); }), 0);
    EXPECT_TRUE(l->host.starved);
    EXPECT_TRUE(l->host.restored);
}

TEST(BreakExit, EndsEitherWaitWithoutWaitingPastIt) {
    // Neither pollKey nor checkBreak is called in this test, which leaves it to the wait itself to
    // notice the chord and end the program.
    const std::function<void(DisplayServices&)> waits[] = {waitForAnyKey, waitForPageKey};
    for (const auto& wait : waits) {
        auto l = std::make_unique<Layer>();
        startUp(l->ds);
        l->breakAt(1);
        l->keyAt(9, 'k');
        EXPECT_EQ(endStatus([&] { wait(l->ds); }), 0);
        EXPECT_EQ(l->host.nextInput, 1u) << "the pending break is not waited past";
        EXPECT_FALSE(l->host.starved);
        EXPECT_TRUE(textShows(l->ds.surface, 1, 1, "*Break*", closingColour));
        EXPECT_TRUE(l->host.restored);
    }
}

TEST(BreakExit, CheckBreakWithoutTheChordReturnsAndCtrlCIsAKey) {
    auto l = std::make_unique<Layer>();
    startUp(l->ds);
    l->keyAt(1, static_cast<char>(3));
    EXPECT_TRUE(pollKey(l->ds) == "\x03");
    // endStatus gives an empty optional when the operation returns normally, so this states that
    // the program did not end.
    EXPECT_EQ(endStatus([&] { checkBreak(l->ds); }), std::nullopt);
    EXPECT_FALSE(l->host.restored);
}

TEST(EndProgram, ShowsNothingWaitsForNothingAndEndsWithStatusZero) {
    // The key scripted for poll 1 is there for a wait or prompt to take. A poll count of 0 shows
    // that endProgram did not even look at the keyboard.
    for (const bool console : {false, true}) {
        auto l = std::make_unique<Layer>();
        l->host.interactive = console;
        startUp(l->ds);
        l->keyAt(1, 'k');
        const Surface before = l->ds.surface;
        const auto generation = l->ds.surfaceGeneration;
        EXPECT_EQ(endStatus([&] { endProgram(l->ds); }), 0);
        EXPECT_EQ(differingPixels(before, l->ds.surface), 0);
        EXPECT_EQ(l->ds.surfaceGeneration, generation);
        EXPECT_EQ(l->host.pollCount, 0u);
        EXPECT_TRUE(l->host.restored);
        EXPECT_EQ(l->ds.mode, DisplayMode::ended);
        // Nothing follows the end: a wait after it returns instead of waiting forever.
        waitForAnyKey(l->ds);
        waitForPageKey(l->ds);
    }
}

TEST(ErrorStop, EachRefusedArgumentStopsWithItsMessageAndStatusOne) {
    // Ordered comparisons with a NaN are false, so a refusal written only as radius < 0 would let
    // one through. The NaN rows in the table cover that.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* message;
        std::function<void(DisplayServices&)> op;
    };
    // Many rows sit just outside what is accepted: surface columns end at 639 and rows at 349,
    // colours at 15, text rows at 25 and text columns at 80. Corners that share an x or a y are
    // refused too. The overflow rows concern the radius in pixels: with a window from -1 to 1 over
    // columns 180 to 595, one unit is 207.5 pixels, so radius 158 becomes 32785, above the 32767
    // that a signed 16-bit integer holds.
    const Case cases[] = {
        {"Illegal function call in setViewport",
         [](DisplayServices& ds) { setViewport(ds, 10, 10, 10, 20, 0, 14); }},
        {"Illegal function call in setViewport",
         [](DisplayServices& ds) { setViewport(ds, 10, 10, 20, 10, 0, 14); }},
        {"Illegal function call in setViewport",
         [](DisplayServices& ds) { setViewport(ds, 10, 10, 640, 20, 0, 14); }},
        {"Illegal function call in setViewport",
         [](DisplayServices& ds) { setViewport(ds, -1, 10, 20, 20, 0, 14); }},
        {"Illegal function call in setViewport",
         [](DisplayServices& ds) { setViewport(ds, 10, 10, 20, 350, 0, 14); }},
        {"Illegal function call in setViewport",
         [](DisplayServices& ds) { setViewport(ds, 10, 10, 20, 20, 16, 14); }},
        {"Illegal function call in setWorldWindow",
         [](DisplayServices& ds) { setWorldWindow(ds, 1, -1, 1, 1); }},
        {"Illegal function call in setWorldWindow",
         [](DisplayServices& ds) { setWorldWindow(ds, -1, 2, 1, 2); }},
        {"Illegal function call in setWorldWindow",
         [=](DisplayServices& ds) { setWorldWindow(ds, notANumber, -1, 1, 1); }},
        {"Illegal function call in setWorldWindow",
         [=](DisplayServices& ds) { setWorldWindow(ds, -1, -1, 1, infinity); }},
        {"Illegal function call in setTextColour",
         [](DisplayServices& ds) { setTextColour(ds, 16); }},
        {"Illegal function call in setTextColour",
         [](DisplayServices& ds) { setTextColour(ds, -1); }},
        {"Illegal function call in setTextCursor",
         [](DisplayServices& ds) { setTextCursor(ds, 0, 1); }},
        {"Illegal function call in setTextCursor",
         [](DisplayServices& ds) { setTextCursor(ds, 26, 1); }},
        {"Illegal function call in setTextCursor",
         [](DisplayServices& ds) { setTextCursor(ds, 1, 81); }},
        {"Illegal function call in setTextCursor",
         [](DisplayServices& ds) { setTextCursor(ds, 1, 0); }},
        {"Illegal function call in drawCircle",
         [](DisplayServices& ds) { drawCircle(ds, 0, 0, -0.001f, 12); }},
        {"Illegal function call in drawCircle",
         [=](DisplayServices& ds) { drawCircle(ds, 0, 0, notANumber, 12); }},
        {"Illegal function call in drawCircle",
         [](DisplayServices& ds) { drawCircle(ds, 0, 0, 0.1f, 16); }},
        {"Overflow in drawCircle", [](DisplayServices& ds) { drawCircle(ds, 0, 0, 158, 12); }},
        {"Overflow in drawCircle",
         [=](DisplayServices& ds) { drawCircle(ds, 0, 0, infinity, 12); }},
        {"Overflow in drawCircle", [](DisplayServices& ds) { drawCircle(ds, 0, 0, 3e38f, 12); }},
        {"Illegal function call in floodFill",
         [](DisplayServices& ds) { floodFill(ds, 0, 0, 20); }},
        {"Illegal function call in floodFill",
         [](DisplayServices& ds) { floodFill(ds, 0, 0, 12, -2); }},
    };
    for (const bool console : {false, true}) {
        for (const Case& c : cases) {
            auto l = std::make_unique<Layer>();
            l->host.interactive = console;
            startUp(l->ds);
            // Starting in the middle of row 8 shows that the error stop begins a new line first:
            // the message is looked for on row 9 column 1, and the prompt on row 11.
            setTextCursor(l->ds, 8, 30);
            l->keyAt(1, 'k');
            EXPECT_EQ(endStatus([&] { c.op(l->ds); }), 1) << c.message;
            // This has to stop the test on failure, because the next line indexes the vector and
            // would read past its end if nothing had been reported.
            ASSERT_EQ(l->host.reportedErrors.size(), 1u) << c.message;
            EXPECT_EQ(l->host.reportedErrors[0], c.message);
            EXPECT_TRUE(textShows(l->ds.surface, 9, 1, c.message, closingColour)) << c.message;
            EXPECT_TRUE(l->host.restored) << c.message;
            EXPECT_EQ(l->ds.mode, DisplayMode::ended);
            if (console) {
                EXPECT_TRUE(textShows(l->ds.surface, 11, 1, prompt, closingColour)) << c.message;
                EXPECT_EQ(l->host.nextInput, 1u) << c.message << ": the prompt takes a key";
            } else {
                EXPECT_EQ(l->host.pollCount, 0u) << c.message << ": nothing waits";
            }
        }
    }
}

TEST(ErrorStop, ARefusedGraphicsModeNamesTheHostsReason) {
    for (const bool console : {false, true}) {
        auto l = std::make_unique<Layer>();
        l->host.interactive = console;
        l->host.refuseGraphics = true;
        l->keyAt(1, 'k');
        clearScreen(l->ds);
        EXPECT_EQ(endStatus([&] { enterGraphicsMode(l->ds); }), 1);
        const std::string message =
            "Illegal function call in enterGraphicsMode: refused by the headless host";
        EXPECT_EQ(l->host.reportedErrors, std::vector<std::string>{message});
        EXPECT_TRUE(textShows(l->ds.surface, 2, 1, message, closingColour));
        EXPECT_TRUE(l->host.restored);
        EXPECT_EQ(l->host.nextInput, console ? 1u : 0u);
    }
}

TEST(ErrorStop, AHostThatEndsDuringThePromptDoesNotTurnTheFailureIntoSuccess) {
    auto l = std::make_unique<Layer>();
    l->host.interactive = true;
    startUp(l->ds);
    // No key is scripted, so the console prompt starves the host. Starvation in an ordinary wait
    // ends the program with status 0; here the 1 of the error stop has to win over it.
    EXPECT_EQ(endStatus([&] { setTextColour(l->ds, 99); }), 1);
    EXPECT_TRUE(l->host.starved);
    EXPECT_TRUE(l->host.restored);
}

TEST(ErrorStop, RadiiUpToTheLimitDraw) {
    struct Case {
        float radius;
        bool overflows;
    };
    // No window is set, so radii are in pixels, and they are rounded before the limit applies:
    // 32767.49 becomes 32767 and draws, 32767.5 becomes 32768 and no longer fits a signed 16-bit
    // integer.
    const Case cases[] = {
        {32767.0f, false}, {32767.49f, false}, {32767.5f, true}, {32768.0f, true}};
    for (const Case& c : cases) {
        auto l = std::make_unique<Layer>();
        enterGraphicsMode(l->ds);
        // The top of the outline lands on row 100.
        const float centreY = 100 + (187 * 32767 + 128) / 256;
        // The division in centreY is done in integers and gives 23935, so the centre lies at row
        // 24035, far below the 350-row surface. Just the top of the arc is in view, with pixel
        // (320, 100) at its highest point.
        const auto status = endStatus([&] { drawCircle(l->ds, 320, centreY, c.radius, 5); });
        EXPECT_EQ(status, c.overflows ? std::optional<int>(1) : std::nullopt) << c.radius;
        if (!c.overflows) {
            EXPECT_EQ(l->pixel(320, 100), 5) << c.radius;
        }
    }
}
