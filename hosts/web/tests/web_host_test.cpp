#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "web/browser_keys.h"
#include "web/screen_text.h"
#include "web/turn_pacing.h"

using namespace threebody;

namespace {

struct KeyCase {
    const char* name;
    BrowserKeyEvent event;
    BrowserKeyKind kind;
    Keystroke keystroke;
    bool preventDefault;
};

std::string describe(const Keystroke& k) {
    return std::to_string(k.first) + "/" + std::to_string(k.second) +
           (k.extended ? " extended" : " ordinary");
}

}  // namespace

TEST(WebKeys, MapsBrowserKeysAsThePcKeyboardWould) {
    using K = BrowserKeyKind;
    const KeyCase cases[] = {
        {"c", {"c", "KeyC"}, K::keystroke, ordinaryKey('c'), true},
        {"Shift+C", {"C", "KeyC", false, false, true}, K::keystroke, ordinaryKey('C'), true},
        {"n", {"n", "KeyN"}, K::keystroke, ordinaryKey('n'), true},
        {"space", {" ", "Space"}, K::keystroke, ordinaryKey(' '), true},
        {"tilde", {"~", "Backquote", false, false, true}, K::keystroke, ordinaryKey('~'), true},
        {"Latin-1 e acute", {"\xc3\xa9", "Digit2"}, K::keystroke, ordinaryKey(0xe9), true},
        {"euro sign", {"\xe2\x82\xac", "KeyE", true, true}, K::keystroke, ordinaryKey('?'), true},
        {"Ctrl+C is code 3", {"c", "KeyC", true}, K::keystroke, ordinaryKey(3), false},
        {"Ctrl+Shift+Z", {"Z", "KeyZ", true, false, true}, K::keystroke, ordinaryKey(26), false},
        {"Ctrl+digit", {"5", "Digit5", true}, K::ignored, {}, false},
        {"AltGr+Q types @", {"@", "KeyQ", true, true}, K::keystroke, ordinaryKey('@'), true},
        {"Alt+C stays the browser's", {"c", "KeyC", false, true}, K::ignored, {}, false},
        {"Meta+C", {"c", "KeyC", false, false, false, true}, K::ignored, {}, false},
        {"Enter", {"Enter", "Enter"}, K::keystroke, ordinaryKey(13), true},
        {"keypad Enter", {"Enter", "NumpadEnter"}, K::keystroke, ordinaryKey(13), true},
        {"Ctrl+Enter", {"Enter", "Enter", true}, K::keystroke, ordinaryKey(13), false},
        {"Escape", {"Escape", "Escape"}, K::keystroke, ordinaryKey(27), true},
        {"Backspace", {"Backspace", "Backspace"}, K::keystroke, ordinaryKey(8), true},
        {"up", {"ArrowUp", "ArrowUp"}, K::keystroke, extendedKey(72), true},
        {"down", {"ArrowDown", "ArrowDown"}, K::keystroke, extendedKey(80), true},
        {"left", {"ArrowLeft", "ArrowLeft"}, K::keystroke, extendedKey(75), true},
        {"right", {"ArrowRight", "ArrowRight"}, K::keystroke, extendedKey(77), true},
        {"keypad 8, Num Lock off", {"ArrowUp", "Numpad8"}, K::keystroke, extendedKey(72), true},
        {"keypad 5, Num Lock off", {"Clear", "Numpad5"}, K::keystroke, extendedKey(76), true},
        {"Delete", {"Delete", "Delete"}, K::keystroke, extendedKey(83), true},
        {"Ctrl+Page Down", {"PageDown", "PageDown", true}, K::keystroke, extendedKey(81), false},
        {"F1", {"F1", "F1"}, K::keystroke, extendedKey(59), false},
        {"F5 still reloads", {"F5", "F5"}, K::keystroke, extendedKey(63), false},
        {"F12", {"F12", "F12"}, K::keystroke, extendedKey(134), false},
        {"Ctrl+Pause", {"Pause", "Pause", true}, K::breakChord, {}, true},
        {"Ctrl+Break as Cancel", {"Cancel", "Pause", true}, K::breakChord, {}, true},
        {"Ctrl+Scroll Lock", {"ScrollLock", "ScrollLock", true}, K::breakChord, {}, true},
        {"Ctrl+Shift+Pause", {"Pause", "Pause", true, false, true}, K::breakChord, {}, true},
        {"Scroll Lock alone", {"ScrollLock", "ScrollLock"}, K::ignored, {}, false},
        {"Ctrl+Alt+Pause", {"Pause", "Pause", true, true}, K::ignored, {}, false},
        {"Shift alone", {"Shift", "ShiftLeft", false, false, true}, K::ignored, {}, false},
        {"Control alone", {"Control", "ControlLeft", true}, K::ignored, {}, false},
        {"CapsLock", {"CapsLock", "CapsLock"}, K::ignored, {}, false},
        {"dead key", {"Dead", "BracketLeft"}, K::ignored, {}, false},
        {"broken UTF-8", {"\xc3", "KeyX"}, K::ignored, {}, false},
        {"empty", {"", ""}, K::ignored, {}, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BrowserKeyAction a = mapBrowserKey(c.event);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.preventDefault, c.preventDefault);
        if (c.kind == K::keystroke) {
            EXPECT_EQ(describe(a.keystroke), describe(c.keystroke));
        }
    }
}

// The keys the page keeps for itself, as the window does; every other Alt chord stays the
// browser's, and a held host key acts once, but for the pace keys and the step.
TEST(WebKeys, TheHostKeysAreThePages) {
    struct Case {
        const char* name;
        BrowserKeyEvent event;
        HostKey hostKey;  // none: not a host key
    };
    // Each host key in its plain form is held in web_keys_test.cpp's table of codes; these are
    // its other forms (Shift, other layouts, a Mac's Option) and Alt chords that stay the
    // browser's.
    const Case cases[] = {
        {"Pause alone", {"Pause", "Pause"}, HostKey::pause},
        {"Shift+Pause", {"Pause", "Pause", false, false, true}, HostKey::pause},
        {"Alt+Shift+P", {"P", "KeyP", false, true, true}, HostKey::pause},
        {"Option+P on a Mac types pi", {"\xcf\x80", "KeyP", false, true}, HostKey::pause},
        {"Alt+keypad minus", {"-", "NumpadSubtract", false, true}, HostKey::slower},
        {"Alt+keypad plus", {"+", "NumpadAdd", false, true}, HostKey::faster},
        {"Alt+0 on AZERTY types a grave",
         {"\xc3\xa0", "Digit0", false, true},
         HostKey::startingPace},
        {"Alt+keypad 0", {"0", "Numpad0", false, true}, HostKey::startingPace},
        {"Alt+Down is the browser's", {"ArrowDown", "ArrowDown", false, true}, HostKey::none},
        // Dvorak: the key typing "r" sits where QWERTY has O; the letter decides.
        {"Alt+R on Dvorak", {"r", "KeyO", false, true}, HostKey::record},
        {"Alt+L on Dvorak, where QWERTY has P", {"l", "KeyP", false, true}, HostKey::none},
        {"Alt+1", {"1", "Digit1", false, true}, HostKey::none},
        {"Alt+C", {"c", "KeyC", false, true}, HostKey::none},
        {"P alone", {"p", "KeyP"}, HostKey::none},
        {"minus alone", {"-", "Minus"}, HostKey::none},
        {"keypad minus alone", {"-", "NumpadSubtract"}, HostKey::none},
        {"Ctrl+Alt+P is AltGr", {"p", "KeyP", true, true}, HostKey::none},
        {"Meta+Alt+S", {"s", "KeyS", false, true, false, true}, HostKey::none},
        {"Ctrl+Pause is the break", {"Pause", "Pause", true}, HostKey::none},
        {"Scroll Lock alone", {"ScrollLock", "ScrollLock"}, HostKey::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BrowserKeyAction a = mapBrowserKey(c.event);
        if (c.hostKey == HostKey::none) {
            EXPECT_NE(a.kind, BrowserKeyKind::hostKey);
            continue;
        }
        EXPECT_EQ(a.kind, BrowserKeyKind::hostKey);
        EXPECT_EQ(a.hostKey, c.hostKey);
        EXPECT_TRUE(a.preventDefault);
        // Held down, the key repeats: the pace keys and the step act again, as a media
        // player's do; for any other the host does nothing more, and nor does the program.
        BrowserKeyEvent held = c.event;
        held.repeat = true;
        const BrowserKeyAction again = mapBrowserKey(held);
        const bool repeats = c.hostKey == HostKey::slower || c.hostKey == HostKey::faster ||
                             c.hostKey == HostKey::step;
        EXPECT_EQ(again.kind, repeats ? BrowserKeyKind::hostKey : BrowserKeyKind::ignored);
        EXPECT_EQ(again.hostKey, repeats ? c.hostKey : HostKey::none);
        EXPECT_TRUE(again.preventDefault);
    }
    // Keys the program reads still repeat.
    BrowserKeyEvent c{"c", "KeyC"};
    c.repeat = true;
    EXPECT_EQ(mapBrowserKey(c).kind, BrowserKeyKind::keystroke);
}

// The picture at 4:3 as every picture file draws it: each surface pixel scale columns wide,
// and output row y the surface row under that row's centre, (y + 1/2) * 350 / (480 * scale).
TEST(WebPicture, TheSurfaceAtFourByThree) {
    Surface surface{};
    for (int y = 0; y < surfaceHeight; ++y)
        for (int x = 0; x < surfaceWidth; ++x)
            surface[static_cast<std::size_t>(y) * surfaceWidth + x] =
                static_cast<std::uint8_t>((x / 7 + y) % colourCount);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const int w = 640 * scale;
        const int h = 480 * scale;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * h, 0);
        drawFourByThree(surface, scale, out.data());
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            const int row = static_cast<int>((y + 0.5) * 350.0 / h);
            for (int x = 0; x < w; ++x) {
                const Rgb c = palette[surface[static_cast<std::size_t>(row) * 640 + x / scale]];
                const std::uint32_t expected =
                    0xff000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r;
                wrong += out[static_cast<std::size_t>(y) * w + x] != expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(WebRate, ReadsStepsPerSecondOrMax) {
    struct Case {
        const char* text;
        long long stepsPerSecond;
        bool valid;
    };
    const Case cases[] = {
        {"max", 0, true},
        {"2000", 2000, true},
        {"1", 1, true},
        {"10000000", 10'000'000, true},
        {"0", 2000, false},
        {"-5", 2000, false},
        {"10000001", 2000, false},
        {"12abc", 2000, false},
        {"", 2000, false},
        {"MAX", 2000, false},
        {"99999999999999999999", 2000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RateParameter r = parseRateParameter(c.text);
        EXPECT_EQ(r.stepsPerSecond, c.stepsPerSecond);
        EXPECT_EQ(r.valid, c.valid);
    }
}

namespace {

// Drives the pacing as the host does, with a clock that advances by pollCost_ms per poll and
// turns that come every frame_ms; counts the polls taken in `seconds`.
std::uint64_t pollsIn(Pacing& p, double seconds, double frame_ms, double pollCost_ms) {
    double now = 0.0;
    beginTurn(p, now);
    std::uint64_t polls = 0;
    double nextFrame = frame_ms;
    while (now < seconds * 1000.0) {
        now += pollCost_ms;
        ++polls;
        if (!pollEndsTurn(p, now))
            continue;
        do {
            while (nextFrame <= now)
                nextFrame += frame_ms;
            now = nextFrame;
            beginTurn(p, now);
        } while (!turnHasCredit(p));
    }
    return polls;
}

}  // namespace

TEST(WebPacing, HoldsTheRateWhateverTheFrameRate) {
    for (const double frame_ms : {1000.0 / 30, 1000.0 / 60, 1000.0 / 144}) {
        for (const long long rate : {60LL, 2000LL, 50000LL}) {
            SCOPED_TRACE("frame " + std::to_string(frame_ms) + " ms, rate " + std::to_string(rate));
            Pacing p;
            p.stepsPerSecond = rate;
            const auto polls = static_cast<double>(pollsIn(p, 10.0, frame_ms, 0.0005));
            EXPECT_NEAR(polls, 10.0 * static_cast<double>(rate), 0.01 * 10.0 * rate + 2);
        }
    }
}

TEST(WebPacing, UnpacedRunsUseTheTurnBudgetAndNoMore) {
    Pacing p;
    p.stepsPerSecond = 0;
    beginTurn(p, 100.0);
    EXPECT_FALSE(pollEndsTurn(p, 100.0 + p.turnBudget_ms - 0.001));
    EXPECT_TRUE(pollEndsTurn(p, 100.0 + p.turnBudget_ms));
    // A whole second at one microsecond a poll: the browser keeps its share of every frame.
    Pacing q;
    q.stepsPerSecond = 0;
    const auto polls = static_cast<double>(pollsIn(q, 1.0, 1000.0 / 60, 0.001));
    EXPECT_NEAR(polls, 60 * q.turnBudget_ms * 1000.0, 0.05 * 60 * q.turnBudget_ms * 1000.0);
}

TEST(WebPacing, ASlowMachineEndsTurnsOnTimeAndDoesNotRaceAfterAStall) {
    // Each poll costs 1 ms: the rate cannot be met, and each turn still ends on its budget.
    Pacing slow;
    slow.stepsPerSecond = 2000;
    beginTurn(slow, -1000.0);
    beginTurn(slow, 0.0);
    int pollsInTurn = 0;
    for (double now = 1.0; !pollEndsTurn(slow, now); now += 1.0)
        ++pollsInTurn;
    EXPECT_EQ(pollsInTurn + 1, static_cast<int>(slow.turnBudget_ms));

    // After ten seconds without a turn (a hidden tab, a long page), the next turn takes only
    // the backlog's worth of polls.
    Pacing p;
    p.stepsPerSecond = 2000;
    beginTurn(p, 0.0);
    beginTurn(p, 10'000.0);
    int polls = 0;
    while (!pollEndsTurn(p, 10'000.0))
        ++polls;
    EXPECT_EQ(polls + 1, static_cast<int>(2000 * p.maxBacklog_ms / 1000.0));
}

namespace {

// A host for printing onto a surface: nothing to show and no keys.
struct QuietHost final : Host {
    void waitForInput(DisplayServices&) override {}
};

// A screen like the program's: the light-blue background with a black viewport, the texts
// printed into its grid.
struct PrintedScreen {
    QuietHost host;
    std::unique_ptr<DisplayServices> ds = std::make_unique<DisplayServices>(host);

    PrintedScreen() {
        ds->surface.fill(colour::lightBlue);
        for (int y = 17; y <= 330; ++y)
            for (int x = 180; x <= 595; ++x)
                ds->surface[static_cast<std::size_t>(y) * surfaceWidth + x] = colour::black;
    }
    void print(int row, int column, int colour, std::string_view text) {
        setTextColour(*ds, colour);
        setTextCursor(*ds, row, column);
        printLine(*ds, text);
    }
    std::string text() const {
        std::string out;
        out.reserve(screenTextMaxBytes);
        readScreenText(ds->surface, out);
        return out;
    }
};

}  // namespace

// The text of a screen as the program printed it: the viewport's lines first, then the
// margin's, trimmed, without the rules of one repeated symbol.
TEST(WebScreenText, ReadsTheLinesThatTheGridShows) {
    PrintedScreen s;
    s.print(5, 30, 7, "*****************");
    s.print(6, 30, 14, "Trellimbarquovent");
    s.print(7, 30, 7, "*****************");
    s.print(10, 30, 11, "Ostravelinque, caf\xe9");
    s.print(12, 2, 7, " Press C           ");
    s.print(13, 2, 7, "  to clear screen  ");
    s.print(13, 30, 7, "beside the panel");
    EXPECT_EQ(s.text(),
              "Trellimbarquovent\nOstravelinque, caf\xc3\xa9\nbeside the panel\n"
              "Press C\nto clear screen\n");

    // The closing texts start in the first column, beside the panel's rows, and come last; one
    // that runs on into the viewport is one line.
    s.print(11, 1, 7, "*Break*");
    s.print(12, 1, 7, "Hit any key to return to system");
    s.print(14, 2, 7, " Press and         ");
    EXPECT_EQ(s.text(),
              "Trellimbarquovent\nOstravelinque, caf\xc3\xa9\nbeside the panel\n"
              "to clear screen\nPress and\n*Break*\nHit any key to return to system\n");
}

TEST(WebScreenText, APictureIsNoText) {
    PrintedScreen s;
    // Discs of two colours over a cell, and one of the background's cells: neither is text.
    for (int x = 240; x < 248; ++x) {
        s.ds->surface[static_cast<std::size_t>(100) * surfaceWidth + x] = 12;
        s.ds->surface[static_cast<std::size_t>(101) * surfaceWidth + x] = 15;
    }
    EXPECT_EQ(s.text(), "");
    s.print(3, 30, 7, "a line above the picture");
    EXPECT_EQ(s.text(), "a line above the picture\n");
    // A disc of another colour over a letter: the cell is no longer the letter. Cell column 30
    // of row 3 holds the "a"; its lit pixels turn light red, save one.
    bool first = true;
    for (int y = 28; y < 42; ++y) {
        for (int x = 232; x < 240; ++x) {
            std::uint8_t& p = s.ds->surface[static_cast<std::size_t>(y) * surfaceWidth + x];
            if (p != colour::black && !first)
                p = 12;
            first = first && p == colour::black;
        }
    }
    EXPECT_EQ(s.text(), "line above the picture\n");
}

// The picture's name follows the screen the walk says is shown, whatever came before it.
TEST(WebPictureName, NamesEveryScreen) {
    using Screen = Whereabouts::Screen;
    struct Case {
        Screen screen;
        int sequence;
        const char* name;
    };
    const Case cases[] = {
        {Screen::starting, 0, ""},
        {Screen::title, 0, "The title"},
        {Screen::introduction, 0, "The introduction"},
        {Screen::page, 1, "Page 1 of 8"},
        {Screen::run, 1, "Sequence 1 of 8, running"},
        {Screen::runEnded, 1, "Sequence 1 of 8, ended"},
        {Screen::page, 2, "Page 2 of 8"},
        {Screen::run, 8, "Sequence 8 of 8, running"},
        {Screen::credits, 0, "The credits"},
        {Screen::page, 3, "Page 3 of 8"},
    };
    char text[64];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Whereabouts w;
        w.screen = c.screen;
        w.sequence = c.sequence;
        w.sequenceCount = 8;
        pictureName(w, text, sizeof text);
        EXPECT_STREQ(text, c.name);
    }
    // Cut short, it is still a string.
    Whereabouts page;
    page.screen = Screen::page;
    page.sequence = 4;
    page.sequenceCount = 8;
    pictureName(page, text, 5);
    EXPECT_STREQ(text, "Page");
}

// Where the margin's lines (the key-help panel) are among the screen's: between the
// viewport's and those of the first column.
TEST(WebScreenText, TellsWhereTheMarginsLinesAre) {
    PrintedScreen s;
    s.print(6, 30, 14, "Trellimbarquovent");
    s.print(12, 2, 7, " Press C           ");
    s.print(13, 2, 7, "  to clear screen  ");
    s.print(11, 1, 7, "*Break*");
    std::string out;
    TextSpan margin;
    readScreenText(s.ds->surface, out, &margin);
    EXPECT_EQ(out.substr(0, margin.begin), "Trellimbarquovent\n");
    EXPECT_EQ(out.substr(margin.begin, margin.end - margin.begin), "Press C\nto clear screen\n");
    EXPECT_EQ(out.substr(margin.end), "*Break*\n");
    // No margin: an empty span where it would be.
    PrintedScreen title;
    title.print(6, 30, 14, "Trellimbarquovent");
    readScreenText(title.ds->surface, out, &margin);
    EXPECT_EQ(margin.begin, out.size());
    EXPECT_EQ(margin.end, out.size());
}

// The program's keys are typed only into the picture; the host keys act wherever the focus
// is, and Tab moves it.
TEST(WebKeys, TheProgramHasTheKeysOnlyWhileThePictureHasTheFocus) {
    struct Case {
        const char* name;
        BrowserKeyEvent event;
        BrowserKeyKind kind;
        bool preventDefault;
    };
    using K = BrowserKeyKind;
    const Case cases[] = {
        {"Enter on a button", {"Enter", "Enter"}, K::ignored, false},
        {"Space on a button", {" ", "Space"}, K::ignored, false},
        {"n on a button", {"n", "KeyN"}, K::ignored, false},
        {"Alt+P on a button", {"p", "KeyP", false, true}, K::hostKey, true},
        {"Pause on a button", {"Pause", "Pause"}, K::hostKey, true},
        {"Alt+O on a button", {"o", "KeyO", false, true}, K::hostKey, true},
        {"Ctrl+Pause on a button", {"Pause", "Pause", true}, K::breakChord, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserKeyEvent e = c.event;
        e.pictureFocused = false;
        const BrowserKeyAction a = mapBrowserKey(e);
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.preventDefault, c.preventDefault);
    }
    for (const bool shift : {false, true}) {
        for (const bool focused : {false, true}) {
            BrowserKeyEvent tab{"Tab", "Tab", false, false, shift};
            tab.pictureFocused = focused;
            const BrowserKeyAction a = mapBrowserKey(tab);
            EXPECT_EQ(a.kind, BrowserKeyKind::ignored);
            EXPECT_FALSE(a.preventDefault);
        }
    }
}
