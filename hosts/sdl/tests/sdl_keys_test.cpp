/*
 * Checks how SDL key presses and typed text become the program's keystrokes or the window's own
 * keys, and how the pacer spaces out polls. The key tests run tables of cases through
 * translateKeyDown; two of the tables, pcCodes and hostKeys, serve twice, first as expected
 * results and then as the complete list of what a sweep over SDL's keys may produce. The text
 * tests do the same for translateTextInput with UTF-8 strings. The pacer tests pass made-up times
 * to pacePoll and advance them by hand, so no test really sleeps.
 */
#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "key_translation.h"
#include "pacer.h"

namespace threebody {
namespace {

using Kind = KeyPress::Kind;

// One key press and what it should become. Only the fields that belong to the expected kind are
// compared, so rows for the other kinds leave key empty and hostKey at its default.
struct KeyDownCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    std::uint16_t mod;
    Kind kind;
    Keystroke key;
    // The default is also an expectation: the Alt+Enter rows of the first table name no host key
    // and so are checked against fullScreen.
    HostKey hostKey = HostKey::fullScreen;
};

// Runs every row whatever fails, since it uses EXPECT and not ASSERT, and names the row in each
// message. The array is taken by reference so that its length N is deduced and a new row needs no
// count changed.
template <std::size_t N>
void expectTranslated(const KeyDownCase (&cases)[N]) {
    for (const KeyDownCase& c : cases) {
        const KeyPress p = translateKeyDown(c.sym, c.scancode, c.mod);
        EXPECT_EQ(p.kind, c.kind) << c.name;
        // A host key means something only for a press the window keeps; for the other kinds its
        // value is left unchecked.
        if (c.kind == Kind::keptByWindow) {
            EXPECT_EQ(p.hostKey, c.hostKey) << c.name;
        }
        // All three parts are compared, so an extended key with the right code in the wrong byte
        // fails too.
        if (c.kind == Kind::keystroke) {
            EXPECT_EQ(p.key.extended, c.key.extended) << c.name;
            EXPECT_EQ(p.key.first, c.key.first) << c.name;
            EXPECT_EQ(p.key.second, c.key.second) << c.name;
        }
    }
}

TEST(TranslateKeyDown, GivesTheProgramsKeys) {
    const auto none = SDL_SCANCODE_UNKNOWN;
    // Ctrl with a letter gives the letter's place in the alphabet, 1 for A, 3 for C and 26 for Z,
    // whatever Shift or Caps Lock say. Ctrl and Alt together count as AltGr: that turns off both
    // the break chord and the window's Alt+Enter, and leaves letters to the text input.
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
         Kind::nothingForProgram,
         {}},
        {"Scroll Lock",
         SDLK_SCROLLLOCK,
         SDL_SCANCODE_SCROLLLOCK,
         KMOD_NONE,
         Kind::nothingForProgram,
         {}},
        {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, Kind::keystroke, ordinaryKey(13)},
        {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM, Kind::keystroke,
         ordinaryKey(13)},
        {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, Kind::keptByWindow, {}},
        {"Alt+keypad Enter",
         SDLK_KP_ENTER,
         SDL_SCANCODE_KP_ENTER,
         KMOD_RALT,
         Kind::keptByWindow,
         {}},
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
        {"c", SDLK_c, SDL_SCANCODE_C, KMOD_NONE, Kind::nothingForProgram, {}},
        {"Shift+c", SDLK_c, SDL_SCANCODE_C, KMOD_LSHIFT, Kind::nothingForProgram, {}},
        {"Ctrl+Alt+c", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL | KMOD_RALT, Kind::nothingForProgram, {}},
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
        {"keypad 8, Num Lock on",
         SDLK_KP_8,
         SDL_SCANCODE_KP_8,
         KMOD_NUM,
         Kind::nothingForProgram,
         {}},
        {"Shift alone", SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, Kind::nothingForProgram, {}},
        {"unknown", SDLK_UNKNOWN, none, KMOD_NONE, Kind::nothingForProgram, {}},
    };
    expectTranslated(cases);
}

// The playback controls: kept by the window with Alt (and Pause alone); with Ctrl as well, or
// without Alt, they are the program's keys as before.
TEST(TranslateKeyDown, KeepsThePlaybackControls) {
    using H = HostKey;
    // The same keys stand here with and without Alt, so that a control which starts to act on the
    // bare key, or stops acting with Alt, shows up. Alt+Plus carries the scan code of the equals
    // key because on a US keyboard plus is that key with Shift; both symbols have to mean faster.
    // The Ctrl+S and Ctrl+R rows expect 19 and 18, the letters' places in the alphabet.
    const KeyDownCase cases[] = {
        {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, Kind::keptByWindow, {}, H::pause},
        {"Shift+Pause",
         SDLK_PAUSE,
         SDL_SCANCODE_PAUSE,
         KMOD_LSHIFT,
         Kind::keptByWindow,
         {},
         H::pause},
        {"Alt+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LALT, Kind::keptByWindow, {}, H::pause},
        {"Ctrl+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_RCTRL, Kind::breakChord, {}},
        {"Alt+P", SDLK_p, SDL_SCANCODE_P, KMOD_LALT, Kind::keptByWindow, {}, H::pause},
        {"Alt+Shift+P",
         SDLK_p,
         SDL_SCANCODE_P,
         KMOD_RALT | KMOD_LSHIFT,
         Kind::keptByWindow,
         {},
         H::pause},
        {"Alt+Minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LALT, Kind::keptByWindow, {}, H::slower},
        {"Alt+keypad Minus",
         SDLK_KP_MINUS,
         SDL_SCANCODE_KP_MINUS,
         KMOD_LALT | KMOD_NUM,
         Kind::keptByWindow,
         {},
         H::slower},
        {"Alt+Plus",
         SDLK_PLUS,
         SDL_SCANCODE_EQUALS,
         KMOD_LALT | KMOD_LSHIFT,
         Kind::keptByWindow,
         {},
         H::faster},
        {"Alt+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT, Kind::keptByWindow, {}, H::faster},
        {"Alt+keypad Plus",
         SDLK_KP_PLUS,
         SDL_SCANCODE_KP_PLUS,
         KMOD_RALT,
         Kind::keptByWindow,
         {},
         H::faster},
        {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, Kind::keptByWindow, {}, H::startingPace},
        {"Alt+S", SDLK_s, SDL_SCANCODE_S, KMOD_LALT, Kind::keptByWindow, {}, H::savePicture},
        {"Alt+R", SDLK_r, SDL_SCANCODE_R, KMOD_LALT, Kind::keptByWindow, {}, H::record},
        {"Ctrl+Alt+S (AltGr)",
         SDLK_s,
         SDL_SCANCODE_S,
         KMOD_LCTRL | KMOD_LALT,
         Kind::nothingForProgram,
         {}},
        {"Ctrl+S", SDLK_s, SDL_SCANCODE_S, KMOD_LCTRL, Kind::keystroke, ordinaryKey(19)},
        {"Ctrl+R", SDLK_r, SDL_SCANCODE_R, KMOD_LCTRL, Kind::keystroke, ordinaryKey(18)},
        {"s", SDLK_s, SDL_SCANCODE_S, KMOD_NONE, Kind::nothingForProgram, {}},
        {"Minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_NONE, Kind::nothingForProgram, {}},
        {"0", SDLK_0, SDL_SCANCODE_0, KMOD_NONE, Kind::nothingForProgram, {}},
    };
    expectTranslated(cases);
}

// Every key of the window's tables against the code the PC keyboard gives for it, written
// from the keyboard's codes (ASCII for the four control keys, the scan code after a 0 for the
// rest), not from the tables: the keys without modifiers, the keypad with Num Lock off.
struct PcCodeCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    // Says which byte of the keystroke holds the code. Enter is not extended and gives 0x0D then
    // 0; F1 is extended and gives 0 then 0x3B.
    bool extended;
    std::uint8_t code;
};

// clang-format off
const PcCodeCase pcCodes[] = {
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, false, 0x0D},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, false, 0x0D},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false, 0x1B},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, false, 0x08},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, false, 0x09},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, true, 0x3B},
    {"F2", SDLK_F2, SDL_SCANCODE_F2, true, 0x3C},
    {"F3", SDLK_F3, SDL_SCANCODE_F3, true, 0x3D},
    {"F4", SDLK_F4, SDL_SCANCODE_F4, true, 0x3E},
    {"F5", SDLK_F5, SDL_SCANCODE_F5, true, 0x3F},
    {"F6", SDLK_F6, SDL_SCANCODE_F6, true, 0x40},
    {"F7", SDLK_F7, SDL_SCANCODE_F7, true, 0x41},
    {"F8", SDLK_F8, SDL_SCANCODE_F8, true, 0x42},
    {"F9", SDLK_F9, SDL_SCANCODE_F9, true, 0x43},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, true, 0x44},
    {"F11", SDLK_F11, SDL_SCANCODE_F11, true, 0x85},
    {"F12", SDLK_F12, SDL_SCANCODE_F12, true, 0x86},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, true, 0x47},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, true, 0x48},
    {"Page Up", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, true, 0x49},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, true, 0x4B},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, true, 0x4D},
    {"End", SDLK_END, SDL_SCANCODE_END, true, 0x4F},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, true, 0x50},
    {"Page Down", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, true, 0x51},
    {"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, true, 0x52},
    {"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, true, 0x53},
    {"keypad 7", SDLK_KP_7, SDL_SCANCODE_KP_7, true, 0x47},
    {"keypad 8", SDLK_KP_8, SDL_SCANCODE_KP_8, true, 0x48},
    {"keypad 9", SDLK_KP_9, SDL_SCANCODE_KP_9, true, 0x49},
    {"keypad 4", SDLK_KP_4, SDL_SCANCODE_KP_4, true, 0x4B},
    {"keypad 5", SDLK_KP_5, SDL_SCANCODE_KP_5, true, 0x4C},
    {"keypad 6", SDLK_KP_6, SDL_SCANCODE_KP_6, true, 0x4D},
    {"keypad 1", SDLK_KP_1, SDL_SCANCODE_KP_1, true, 0x4F},
    {"keypad 2", SDLK_KP_2, SDL_SCANCODE_KP_2, true, 0x50},
    {"keypad 3", SDLK_KP_3, SDL_SCANCODE_KP_3, true, 0x51},
    {"keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, true, 0x52},
    {"keypad .", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, true, 0x53},
};

// The keys the window keeps, with Alt held (Pause alone too).
struct HostKeyCase {
    const char* name;
    SDL_Keycode sym;
    SDL_Scancode scancode;
    // Kept in each row because Pause belongs to the window without Alt as well; the sweep below
    // also reads from it whether Alt is part of the row.
    std::uint16_t mod;
    HostKey hostKey;
};

// A key with several ways in needs a row for each, as plus, equals and keypad plus have for
// faster: the sweep accepts a host key only through a row with the same symbol or scan code.
const HostKeyCase hostKeys[] = {
    {"Alt+Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, HostKey::fullScreen},
    {"Alt+keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_LALT, HostKey::fullScreen},
    {"Alt+P", SDLK_p, SDL_SCANCODE_P, KMOD_LALT, HostKey::pause},
    {"Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_NONE, HostKey::pause},
    {"Alt+Pause", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LALT, HostKey::pause},
    {"Alt+Minus", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LALT, HostKey::slower},
    {"Alt+keypad Minus", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_LALT, HostKey::slower},
    {"Alt+Plus", SDLK_PLUS, SDL_SCANCODE_EQUALS, KMOD_LALT, HostKey::faster},
    {"Alt+=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT, HostKey::faster},
    {"Alt+keypad Plus", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_LALT, HostKey::faster},
    {"Alt+0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, HostKey::startingPace},
    {"Alt+keypad 0", SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_LALT, HostKey::startingPace},
    {"Alt+S", SDLK_s, SDL_SCANCODE_S, KMOD_LALT, HostKey::savePicture},
    {"Alt+R", SDLK_r, SDL_SCANCODE_R, KMOD_LALT, HostKey::record},
    {"Alt+H", SDLK_h, SDL_SCANCODE_H, KMOD_LALT, HostKey::hold},
    {"Alt+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LALT, HostKey::back},
    {"Alt+Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LALT, HostKey::forward},
    {"Alt+Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_LALT, HostKey::toTitle},
    {"Alt+Period", SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_LALT, HostKey::step},
    {"Alt+I", SDLK_i, SDL_SCANCODE_I, KMOD_LALT, HostKey::readout},
    {"Alt+K", SDLK_k, SDL_SCANCODE_K, KMOD_LALT, HostKey::keyPanel},
    {"Alt+W", SDLK_w, SDL_SCANCODE_W, KMOD_LALT, HostKey::describe},
    {"Alt+A", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, HostKey::sound},
};
// clang-format on

TEST(TranslateKeyDown, EveryKeyGivesThePcKeyboardsCode) {
    for (const PcCodeCase& c : pcCodes) {
        SCOPED_TRACE(c.name);
        const KeyPress p = translateKeyDown(c.sym, c.scancode, KMOD_NONE);
        // An ASSERT, because the bytes of the key say nothing when the kind is wrong; the first
        // such row ends the test.
        ASSERT_EQ(p.kind, Kind::keystroke);
        EXPECT_EQ(p.key.extended, c.extended);
        EXPECT_EQ(p.key.extended ? p.key.second : p.key.first, c.code);
        // The byte that does not hold the code must be 0. For an extended key that is the leading
        // 0 by which the program tells F1 (0, 0x3B) from an ordinary character.
        EXPECT_EQ(p.key.extended ? p.key.first : p.key.second, 0);
    }
    for (const HostKeyCase& c : hostKeys) {
        SCOPED_TRACE(c.name);
        // The row's own modifiers are used here, unlike the loop above, where every key is pressed
        // bare.
        const KeyPress p = translateKeyDown(c.sym, c.scancode, c.mod);
        ASSERT_EQ(p.kind, Kind::keptByWindow);
        EXPECT_EQ(p.hostKey, c.hostKey);
    }
}

// No key gives a keystroke or a host key that the tables above do not name: every symbol and
// every scan code SDL has, alone, with Alt and with Num Lock, by its symbol, by its scan code
// and by both. A new entry in the window's tables needs its row above.
TEST(TranslateKeyDown, NoKeyGivesWhatTheTablesOfCodesDoNotName) {
    // The two halves of a press are set independently, so that a lookup by symbol and a lookup by
    // scan code are each exercised without the other.
    struct Press {
        SDL_Keycode sym;
        SDL_Scancode scancode;
    };
    std::vector<Press> presses;
    // SDL's symbol for a printable key is its unshifted character, so the ASCII range covers
    // letters, digits and punctuation as well as Enter, Esc, Tab and Backspace.
    for (int c = 0; c < 128; ++c)
        presses.push_back({c, SDL_SCANCODE_UNKNOWN});
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const auto scancode = static_cast<SDL_Scancode>(sc);
        // The macro sets a marker bit on the scan code, which is the true symbol for keys without
        // a character, such as F1 and the arrows. For a letter's scan code it gives a symbol other
        // than the letter's own, so there only the scan code can match a row.
        presses.push_back({SDL_SCANCODE_TO_KEYCODE(scancode), scancode});
        presses.push_back({SDL_SCANCODE_TO_KEYCODE(scancode), SDL_SCANCODE_UNKNOWN});
        presses.push_back({SDLK_UNKNOWN, scancode});
    }
    // Matches a press to a row by either half. An unknown half never matches, so a press with just
    // a symbol or just a scan code is judged by the half it has.
    const auto same = [](SDL_Keycode sym, SDL_Scancode scancode, SDL_Keycode s, SDL_Scancode sc) {
        return (sym != SDLK_UNKNOWN && sym == s) ||
               (scancode != SDL_SCANCODE_UNKNOWN && scancode == sc);
    };
    // Ctrl is left out: with it letters give control codes, such as 1 for Ctrl+A, which pcCodes
    // has no rows for. Num Lock is in because it decides whether a keypad digit is a keystroke at
    // all.
    for (const std::uint16_t mod : {KMOD_NONE, KMOD_LALT, KMOD_NUM, KMOD_LSHIFT}) {
        for (const Press& press : presses) {
            const KeyPress p = translateKeyDown(press.sym, press.scancode, mod);
            // Only keystrokes and host keys are looked up; a press that gives neither passes, as
            // it claims no code.
            if (p.kind == Kind::keystroke) {
                bool named = false;
                for (const PcCodeCase& c : pcCodes) {
                    if (!same(press.sym, press.scancode, c.sym, c.scancode))
                        continue;
                    // The modifiers take no part in this comparison, so a key that gives a
                    // keystroke with Shift or Alt must give the same code as it does bare.
                    named = p.key.extended == c.extended &&
                            (p.key.extended ? p.key.second : p.key.first) == c.code;
                    // Leaving at the first agreement matters because named is assigned and not
                    // accumulated: a later row for the same key with another code would set it
                    // back to false.
                    if (named)
                        break;
                }
                EXPECT_TRUE(named) << "symbol " << press.sym << " scan code " << press.scancode
                                   << " modifiers " << mod << " gives code " << int{p.key.first}
                                   << "," << int{p.key.second} << ", which no row names";
            } else if (p.kind == Kind::keptByWindow) {
                bool named = false;
                for (const HostKeyCase& c : hostKeys) {
                    // Whether Alt is held must agree with the row, so a bare S that saved a
                    // picture would fail although Alt+S is listed. The left and right Alt keys
                    // count alike and other modifiers are ignored, which lets Shift+Pause pass by
                    // the row for Pause alone.
                    named = named || (same(press.sym, press.scancode, c.sym, c.scancode) &&
                                      ((mod & KMOD_ALT) != 0) == ((c.mod & KMOD_ALT) != 0) &&
                                      p.hostKey == c.hostKey);
                }
                EXPECT_TRUE(named) << "symbol " << press.sym << " scan code " << press.scancode
                                   << " modifiers " << mod << " is a host key no row names";
            }
        }
    }
}

// One piece of UTF-8 text as SDL delivers it, with the modifiers held at that moment. They matter
// because text that comes with Ctrl may repeat a key press already handled.
struct TextCase {
    const char* name;
    const char* text;
    std::uint16_t mod;
    const char* expected;  // one byte per keystroke
};

TEST(TranslateTextInput, GivesOneCharacterPerTypedCharacter) {
    // Characters up to 0xFF become one byte: C3 A9 decodes to 3 * 64 + 0x29 = 0xE9. A character
    // above that becomes a single question mark however many bytes it takes, so the four-byte case
    // gives "?x" and not four marks. Control characters are dropped, since keys such as Esc
    // already came as key presses.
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
        // Eight places are more than any row needs, so the capacity does not affect these results.
        Keystroke keys[8];
        const int n = translateTextInput(c.text, c.mod, keys, 8);
        const std::string expected = c.expected;
        // This has to stop the test on a mismatch: the loop below indexes expected up to n, and
        // only the first n keystrokes are known to be filled.
        ASSERT_EQ(n, static_cast<int>(expected.size())) << c.name;
        for (int i = 0; i < n; ++i) {
            EXPECT_FALSE(keys[i].extended) << c.name;
            // Where char is signed, 0xE9 in the string is -23; the cast makes it 233 again before
            // the comparison.
            EXPECT_EQ(keys[i].first, static_cast<std::uint8_t>(expected[i])) << c.name;
        }
    }
}

TEST(TranslateTextInput, StopsAtTheCapacity) {
    // Three characters for two places: the result is the number written, not the number wanted,
    // and the earliest characters are the ones kept.
    Keystroke keys[2];
    EXPECT_EQ(translateTextInput("abc", KMOD_NONE, keys, 2), 2);
    EXPECT_EQ(keys[1].first, 'b');
}

using Clock = Pacer::Clock;
using namespace std::chrono_literals;

// Polls as a program whose steps take no time would: each sleep is taken in full.
Clock::time_point runPolls(Pacer& pacer, Clock::time_point now, int polls, int& sleeps) {
    for (int i = 0; i < polls; ++i) {
        // pacePoll gives the time at which the program may go on. A result equal to now means no
        // sleep, and one before now would turn the clock back.
        const auto until = pacePoll(pacer, now);
        EXPECT_GE(until, now);
        if (until > now) {
            // Added to the caller's count and not reset, so several runs can share one counter.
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
    // At 2000 steps a second each step is worth 0.5 ms. The end may fall up to 2 ms short because
    // the last few polls can return without a sleep, their time still being saved up for the next
    // one.
    const auto end = runPolls(pacer, start, 17000, sleeps);
    // Sequence 1's 17,000 steps take 8.5 s, to within the batching.
    EXPECT_GE(end - start, 8500ms - 2ms);
    // Nothing here holds the program up, so the pacer has no reason to be late at all: the upper
    // bound has no slack.
    EXPECT_LE(end - start, 8500ms);
    // Together the two bounds put four to five polls on each sleep, 2 to 2.5 ms at this rate, or
    // 3400 to 4250 sleeps in the run. A sleep at every poll would make 17,000.
    EXPECT_LE(sleeps, 17000 / 4);
    EXPECT_GE(sleeps, 17000 / 5);
}

TEST(Pacer, UnpacedNeverSleeps) {
    Pacer pacer;
    // A rate of 0 means no pacing. It also must not be used as a divisor, which this test would
    // reveal.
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
    // At 1000 steps a second the hold-up leaves 1000 steps owing. This poll is already late, so it
    // returns at once, and it is the one that has to drop the debt.
    EXPECT_EQ(pacePoll(pacer, now), now);
    const auto resumed = now;
    now = runPolls(pacer, now, 1000, sleeps);
    // Had the debt been kept, these 1000 polls would have worked it off with hardly a sleep and
    // taken almost no time instead of a second.
    EXPECT_GE(now - resumed, 1000ms - 2ms);
}

TEST(Pacer, StartsAfreshAfterAWait) {
    Pacer pacer;
    pacer.stepsPerSecond = 2000;
    int sleeps = 0;
    auto now = runPolls(pacer, Clock::time_point{}, 1000, sleeps);
    // A page waited 50 ms, less than the lag that would restart the stretch by itself.
    now += 50ms;
    // The caller has to say that it waited, because a lag this short looks like an ordinary slow
    // step that should be made up.
    pacer.restart = true;
    const auto resumed = now;
    now = runPolls(pacer, now, 1000, sleeps);
    // Without the restart the 50 ms would be caught up, and 1000 polls at 0.5 ms would take about
    // 450 ms, which fails this bound.
    EXPECT_GE(now - resumed, 500ms - 2ms);
}

TEST(Pacer, HighRatesNeitherOverflowNorDrift) {
    Pacer pacer;
    pacer.stepsPerSecond = 10'000'000;
    const Clock::time_point start{};
    // The first poll begins the stretch at start, the point from which the due time below is
    // measured.
    pacePoll(pacer, start);
    // Multiplying 10^12 polls by 10^9 nanoseconds before dividing by the rate would give 10^21,
    // far past the 9.2 * 10^18 that 64 bits can hold.
    pacer.pollsInStretch = 999'999'999'999LL;  // as if 10^12 polls had gone by
    // One second before the step is due, so the pacer is ahead and what comes back is the due time
    // itself, not the time passed in.
    const auto due = pacePoll(pacer, start + 99'999s);
    // 10^12 polls at 10^7 a second are 100,000 s, or 10^14 ns. The comparison is exact, so even
    // one nanosecond of rounding built up over the stretch would fail.
    EXPECT_EQ(due - start, std::chrono::nanoseconds(100'000'000'000'000LL));
}

}  // namespace
}  // namespace threebody
