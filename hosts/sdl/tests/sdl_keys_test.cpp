#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <chrono>

#include "key_translation.h"
#include "pacer.h"

namespace threebody {
namespace {

using Kind = KeyPress::Kind;

struct KeyDownCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    std::uint16_t mod;
    Kind kind;
    Keystroke key;
    HostKey hostKey = HostKey::toggleFullscreen;
};

template <std::size_t N>
void expectTranslated(const KeyDownCase (&cases)[N]) {
    for (const KeyDownCase& c : cases) {
        const KeyPress p = translateKeyDown(c.sym, c.scancode, c.mod);
        EXPECT_EQ(p.kind, c.kind) << c.name;
        if (c.kind == Kind::hostKey) {
            EXPECT_EQ(p.hostKey, c.hostKey) << c.name;
        }
        if (c.kind == Kind::keystroke) {
            EXPECT_EQ(p.key.extended, c.key.extended) << c.name;
            EXPECT_EQ(p.key.first, c.key.first) << c.name;
            EXPECT_EQ(p.key.second, c.key.second) << c.name;
        }
    }
}

TEST(TranslateKeyDown, GivesTheProgramsKeys) {
    const auto none = SDL_SCANCODE_UNKNOWN;
    const KeyDownCase cases[] = {
        {"Ctrl+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, Kind::breakChord, {}},
        {"Ctrl+Scroll Lock",
         SDLK_SCROLLLOCK,
         SDL_SCANCODE_SCROLLLOCK,
         KMOD_RCTRL,
         Kind::breakChord,
         {}},
        {"Ctrl+Alt+Pause",
         SDLK_PAUSE,
         SDL_SCANCODE_PAUSE,
         KMOD_LCTRL | KMOD_LALT,
         Kind::nothing,
         {}},
        {"Scroll Lock", SDLK_SCROLLLOCK, SDL_SCANCODE_SCROLLLOCK, KMOD_NONE, Kind::nothing, {}},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Kind::keystroke, ordinaryKey(13)},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, Kind::keystroke,
         ordinaryKey(13)},
        {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, Kind::hostKey, {}},
        {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, Kind::hostKey, {}},
        {"Ctrl+Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL | KMOD_LALT,
         Kind::keystroke, ordinaryKey(13)},
        {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, Kind::keystroke, ordinaryKey(27)},
        {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, Kind::keystroke,
         ordinaryKey(8)},
        {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, Kind::keystroke, ordinaryKey(9)},
        {"Ctrl+C", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, Kind::keystroke, ordinaryKey(3)},
        {"Ctrl+Shift+C", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL | KMOD_LSHIFT, Kind::keystroke,
         ordinaryKey(3)},
        {"Ctrl+A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, Kind::keystroke, ordinaryKey(1)},
        {"Ctrl+Z", SDLK_z, SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_CAPS, Kind::keystroke,
         ordinaryKey(26)},
        // On an AZERTY keyboard the key in Q's place is A, and its symbol says so.
        {"Ctrl+A on AZERTY", SDLK_a, SDL_SCANCODE_Q, KMOD_LCTRL, Kind::keystroke, ordinaryKey(1)},
        // Printable keys come as text; AltGr on some systems is Ctrl+Alt.
        {"c", SDLK_c, SDL_SCANCODE_C, KMOD_NONE, Kind::nothing, {}},
        {"Shift+c", SDLK_c, SDL_SCANCODE_C, KMOD_LSHIFT, Kind::nothing, {}},
        {"Ctrl+Alt+c", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_RALT, Kind::nothing, {}},
        {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, Kind::keystroke, extendedKey(0x48)},
        {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, Kind::keystroke, extendedKey(0x4B)},
        {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, Kind::keystroke, extendedKey(0x3B)},
        {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, Kind::keystroke, extendedKey(0x44)},
        {"F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, Kind::keystroke, extendedKey(0x86)},
        {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, Kind::keystroke, extendedKey(0x47)},
        {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, Kind::keystroke, extendedKey(0x4F)},
        {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, Kind::keystroke, extendedKey(0x52)},
        {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, Kind::keystroke, extendedKey(0x53)},
        {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, Kind::keystroke,
         extendedKey(0x49)},
        {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, Kind::keystroke,
         extendedKey(0x51)},
        {"keypad 8, Num Lock off", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NONE, Kind::keystroke,
         extendedKey(0x48)},
        {"keypad 8, Num Lock on", SDLK_KP_8, SDL_SCANCODE_KP_8, KMOD_NUM, Kind::nothing, {}},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, Kind::nothing, {}},
        {"unknown", SDLK_UNKNOWN, none, KMOD_NONE, Kind::nothing, {}},
    };
    expectTranslated(cases);
}

// The playback controls: kept by the window with Alt (and Pause alone); with Ctrl as well, or
// without Alt, they are the program's keys as before.
TEST(TranslateKeyDown, KeepsThePlaybackControls) {
    using H = HostKey;
    const KeyDownCase cases[] = {
        {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, Kind::hostKey, {}, H::togglePause},
        {"Shift+Pause",
         SDLK_PAUSE,
         SDL_SCANCODE_PAUSE,
         KMOD_LSHIFT,
         Kind::hostKey,
         {},
         H::togglePause},
        {"Alt+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LALT, Kind::hostKey, {}, H::togglePause},
        {"Ctrl+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_RCTRL, Kind::breakChord, {}},
        {"Alt+P", SDLK_p, SDL_SCANCODE_P, KMOD_LALT, Kind::hostKey, {}, H::togglePause},
        {"Alt+Shift+P",
         SDLK_p,
         SDL_SCANCODE_P,
         KMOD_RALT | KMOD_LSHIFT,
         Kind::hostKey,
         {},
         H::togglePause},
        {"Alt+Minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LALT, Kind::hostKey, {}, H::slowerPace},
        {"Alt+keypad Minus",
         SDLK_KP_MINUS,
         SDL_SCANCODE_KP_MINUS,
         KMOD_LALT | KMOD_NUM,
         Kind::hostKey,
         {},
         H::slowerPace},
        {"Alt+Plus",
         SDLK_PLUS,
         SDL_SCANCODE_EQUALS,
         KMOD_LALT | KMOD_LSHIFT,
         Kind::hostKey,
         {},
         H::fasterPace},
        {"Alt+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT, Kind::hostKey, {}, H::fasterPace},
        {"Alt+keypad Plus",
         SDLK_KP_PLUS,
         SDL_SCANCODE_KP_PLUS,
         KMOD_RALT,
         Kind::hostKey,
         {},
         H::fasterPace},
        {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, Kind::hostKey, {}, H::startingPace},
        {"Alt+S", SDLK_s, SDL_SCANCODE_S, KMOD_LALT, Kind::hostKey, {}, H::savePicture},
        {"Alt+R", SDLK_r, SDL_SCANCODE_R, KMOD_LALT, Kind::hostKey, {}, H::toggleRecording},
        {"Ctrl+Alt+S (AltGr)", SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL | KMOD_LALT, Kind::nothing, {}},
        {"Ctrl+S", SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL, Kind::keystroke, ordinaryKey(19)},
        {"Ctrl+R", SDLK_r, SDL_SCANCODE_R, KMOD_LCTRL, Kind::keystroke, ordinaryKey(18)},
        {"s", SDLK_s, SDL_SCANCODE_S, KMOD_NONE, Kind::nothing, {}},
        {"Minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, Kind::nothing, {}},
        {"0", SDLK_0, SDL_SCANCODE_0, KMOD_NONE, Kind::nothing, {}},
    };
    expectTranslated(cases);
}

struct TextCase {
    const char* name;
    const char* text;
    std::uint16_t mod;
    const char* expected;  // one byte per keystroke
};

TEST(TranslateTextInput, GivesOneCharacterPerTypedCharacter) {
    const TextCase cases[] = {
        {"letter", "c", KMOD_NONE, "c"},
        {"shifted letter", "C", KMOD_LSHIFT, "C"},
        {"Caps Lock", "N", KMOD_CAPS, "N"},
        {"shifted digit", "!", KMOD_LSHIFT, "!"},
        {"several", "ab", KMOD_NONE, "ab"},
        {"Latin-1", "\xC3\xA9", KMOD_NONE, "\xE9"},
        {"beyond Latin-1", "\xE2\x82\xAC", KMOD_NONE, "?"},
        {"four-byte character", "\xF0\x9F\x98\x80x", KMOD_NONE, "?x"},
        {"broken sequence", "\xC3", KMOD_NONE, "?"},
        {"control character", "\x7F\x1B", KMOD_NONE, ""},
        // The key press already gave Ctrl+letter's control code.
        {"Ctrl+letter", "c", KMOD_LCTRL, ""},
        {"Ctrl+digit", "1", KMOD_LCTRL, "1"},
        {"AltGr as Ctrl+Alt", "@", KMOD_LCTRL | KMOD_RALT, "@"},
        {"AltGr letter", "q", KMOD_LCTRL | KMOD_RALT, "q"},
    };
    for (const TextCase& c : cases) {
        Keystroke keys[8];
        const int n = translateTextInput(c.text, c.mod, keys, 8);
        const std::string expected = c.expected;
        ASSERT_EQ(n, static_cast<int>(expected.size())) << c.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_FALSE(keys[i].extended) << c.name;
            EXPECT_EQ(keys[i].first, static_cast<std::uint8_t>(expected[i])) << c.name;
        }
    }
}

TEST(TranslateTextInput, StopsAtTheCapacity) {
    Keystroke keys[2];
    EXPECT_EQ(translateTextInput("abc", KMOD_NONE, keys, 2), 2);
    EXPECT_EQ(keys[1].first, 'b');
}

using Clock = Pacer::Clock;
using namespace std::chrono_literals;

// Polls as a program whose steps take no time would: each sleep is taken in full.
Clock::time_point runPolls(Pacer& pacer, Clock::time_point now, int polls, int& sleeps) {
    for (int i = 0; i < polls; ++i) {
        const auto until = pacePoll(pacer, now);
        EXPECT_GE(until, now);
        if (until > now) {
            ++sleeps;
            now = until;
        }
    }
    return now;
}

TEST(Pacer, HoldsTheRateWithBatchedSleeps) {
    Pacer pacer;
    pacer.stepsPerSecond = 2000;
    const Clock::time_point start{};
    int sleeps = 0;
    const auto end = runPolls(pacer, start, 17000, sleeps);
    // Sequence 1's 17,000 steps take 8.5 s, to within the batching.
    EXPECT_GE(end - start, 8500ms - 2ms);
    EXPECT_LE(end - start, 8500ms);
    EXPECT_LE(sleeps, 17000 / 4);
    EXPECT_GE(sleeps, 17000 / 5);
}

TEST(Pacer, UnpacedNeverSleeps) {
    Pacer pacer;
    pacer.stepsPerSecond = 0;
    int sleeps = 0;
    runPolls(pacer, Clock::time_point{}, 100000, sleeps);
    EXPECT_EQ(sleeps, 0);
}

TEST(Pacer, DoesNotRaceToCatchUpAfterAHoldUp) {
    Pacer pacer;
    pacer.stepsPerSecond = 1000;
    const Clock::time_point start{};
    int sleeps = 0;
    auto now = runPolls(pacer, start, 100, sleeps);
    // Held up for a second: the next polls are paced from then on, not run flat out.
    now += 1s;
    EXPECT_EQ(pacePoll(pacer, now), now);
    const auto resumed = now;
    now = runPolls(pacer, now, 1000, sleeps);
    EXPECT_GE(now - resumed, 1000ms - 2ms);
}

TEST(Pacer, StartsAfreshAfterAWait) {
    Pacer pacer;
    pacer.stepsPerSecond = 2000;
    int sleeps = 0;
    auto now = runPolls(pacer, Clock::time_point{}, 1000, sleeps);
    // A page waited 50 ms, less than the lag that would restart the stretch by itself.
    now += 50ms;
    pacer.restart = true;
    const auto resumed = now;
    now = runPolls(pacer, now, 1000, sleeps);
    EXPECT_GE(now - resumed, 500ms - 2ms);
}

TEST(Pacer, HighRatesNeitherOverflowNorDrift) {
    Pacer pacer;
    pacer.stepsPerSecond = 10'000'000;
    const Clock::time_point start{};
    pacePoll(pacer, start);
    pacer.pollsInStretch = 999'999'999'999LL;  // as if 10^12 polls had gone by
    const auto due = pacePoll(pacer, start + 99'999s);
    EXPECT_EQ(due - start, std::chrono::nanoseconds(100'000'000'000'000LL));
}

}  // namespace
}  // namespace threebody
