// Every key of the page's tables against the code the PC keyboard gives for it, written from
// the keyboard's codes (ASCII for the four control keys, the scan code after a 0 for the rest),
// not from the tables; and a sweep of the browser's key names, so that no key gives a code or a
// host key that these tables do not name.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/browser_keys.h"

using namespace threebody;

namespace {

struct PcCodeCase {
    const char* name;
    const char* key;   // KeyboardEvent.key
    const char* code;  // KeyboardEvent.code
    bool extended;
    std::uint8_t pcCode;
};

// The keypad with Num Lock off gives the names of the keys it doubles, from its own places.
// clang-format off
const PcCodeCase pcCodes[] = {
    {"Enter", "Enter", "Enter", false, 0x0D},
    {"keypad Enter", "Enter", "NumpadEnter", false, 0x0D},
    {"Esc", "Escape", "Escape", false, 0x1B},
    {"Backspace", "Backspace", "Backspace", false, 0x08},
    {"F1", "F1", "F1", true, 0x3B},
    {"F2", "F2", "F2", true, 0x3C},
    {"F3", "F3", "F3", true, 0x3D},
    {"F4", "F4", "F4", true, 0x3E},
    {"F5", "F5", "F5", true, 0x3F},
    {"F6", "F6", "F6", true, 0x40},
    {"F7", "F7", "F7", true, 0x41},
    {"F8", "F8", "F8", true, 0x42},
    {"F9", "F9", "F9", true, 0x43},
    {"F10", "F10", "F10", true, 0x44},
    {"F11", "F11", "F11", true, 0x85},
    {"F12", "F12", "F12", true, 0x86},
    {"Home", "Home", "Home", true, 0x47},
    {"Up", "ArrowUp", "ArrowUp", true, 0x48},
    {"Page Up", "PageUp", "PageUp", true, 0x49},
    {"Left", "ArrowLeft", "ArrowLeft", true, 0x4B},
    {"Right", "ArrowRight", "ArrowRight", true, 0x4D},
    {"End", "End", "End", true, 0x4F},
    {"Down", "ArrowDown", "ArrowDown", true, 0x50},
    {"Page Down", "PageDown", "PageDown", true, 0x51},
    {"Insert", "Insert", "Insert", true, 0x52},
    {"Delete", "Delete", "Delete", true, 0x53},
    {"keypad 7", "Home", "Numpad7", true, 0x47},
    {"keypad 8", "ArrowUp", "Numpad8", true, 0x48},
    {"keypad 9", "PageUp", "Numpad9", true, 0x49},
    {"keypad 4", "ArrowLeft", "Numpad4", true, 0x4B},
    {"keypad 5", "Clear", "Numpad5", true, 0x4C},
    {"keypad 6", "ArrowRight", "Numpad6", true, 0x4D},
    {"keypad 1", "End", "Numpad1", true, 0x4F},
    {"keypad 2", "ArrowDown", "Numpad2", true, 0x50},
    {"keypad 3", "PageDown", "Numpad3", true, 0x51},
    {"keypad 0", "Insert", "Numpad0", true, 0x52},
    {"keypad .", "Delete", "NumpadDecimal", true, 0x53},
};

struct HostKeyCase {
    const char* name;
    BrowserKeyEvent event;
    HostKey hostKey;
};

const HostKeyCase hostKeys[] = {
    {"Pause", {"Pause", "Pause"}, HostKey::pause},
    {"Alt+Pause", {"Pause", "Pause", false, true}, HostKey::pause},
    {"Alt+P", {"p", "KeyP", false, true}, HostKey::pause},
    {"Alt+Minus", {"-", "Minus", false, true}, HostKey::slower},
    {"Alt+keypad Minus", {"-", "NumpadSubtract", false, true}, HostKey::slower},
    {"Alt+Plus", {"+", "Equal", false, true, true}, HostKey::faster},
    {"Alt+=", {"=", "Equal", false, true}, HostKey::faster},
    {"Alt+keypad Plus", {"+", "NumpadAdd", false, true}, HostKey::faster},
    {"Alt+0", {"0", "Digit0", false, true}, HostKey::startingPace},
    {"Alt+S", {"s", "KeyS", false, true}, HostKey::savePicture},
    {"Alt+R", {"r", "KeyR", false, true}, HostKey::record},
    {"Alt+O", {"o", "KeyO", false, true}, HostKey::openStory},
    {"Alt+Enter", {"Enter", "Enter", false, true}, HostKey::fullScreen},
    {"Alt+keypad Enter", {"Enter", "NumpadEnter", false, true}, HostKey::fullScreen},
    {"Alt+H", {"h", "KeyH", false, true}, HostKey::hold},
    {"Alt+Left", {"ArrowLeft", "ArrowLeft", false, true}, HostKey::back},
    {"Alt+Right", {"ArrowRight", "ArrowRight", false, true}, HostKey::forward},
    {"Alt+Up", {"ArrowUp", "ArrowUp", false, true}, HostKey::toTitle},
    {"Alt+Period", {".", "Period", false, true}, HostKey::step},
    {"Alt+I", {"i", "KeyI", false, true}, HostKey::readout},
    {"Alt+K", {"k", "KeyK", false, true}, HostKey::keyPanel},
    {"Alt+W", {"w", "KeyW", false, true}, HostKey::describe},
    {"Alt+A", {"a", "KeyA", false, true}, HostKey::sound},
};
// clang-format on

// The key values a browser names keys by that are not characters, and the places of the keys.
const char* const keyNames[] = {
    "Alt",
    "AltGraph",
    "CapsLock",
    "Control",
    "Fn",
    "FnLock",
    "Hyper",
    "Meta",
    "NumLock",
    "ScrollLock",
    "Shift",
    "Super",
    "Symbol",
    "SymbolLock",
    "Enter",
    "Tab",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "ArrowUp",
    "End",
    "Home",
    "PageDown",
    "PageUp",
    "Backspace",
    "Clear",
    "Copy",
    "CrSel",
    "Cut",
    "Delete",
    "EraseEof",
    "ExSel",
    "Insert",
    "Paste",
    "Redo",
    "Undo",
    "Accept",
    "Again",
    "Attn",
    "Cancel",
    "ContextMenu",
    "Escape",
    "Execute",
    "Find",
    "Finish",
    "Help",
    "Pause",
    "Play",
    "Props",
    "Select",
    "ZoomIn",
    "ZoomOut",
    "PrintScreen",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
    "Soft1",
    "Dead",
    "Process",
    "Unidentified",
    "Compose",
    "Convert",
    "NonConvert",
    "KanaMode",
    "HangulMode",
    "AudioVolumeUp",
    "AudioVolumeDown",
    "AudioVolumeMute",
    "MediaPlayPause",
    "BrowserBack",
    "BrowserHome",
    "Power",
    "WakeUp",
    "Eject",
    "LaunchMail",
};
const char* const keyPlaces[] = {
    "",           "Enter",   "NumpadEnter", "Escape",    "Backspace",     "Tab",
    "Numpad0",    "Numpad1", "Numpad2",     "Numpad3",   "Numpad4",       "Numpad5",
    "Numpad6",    "Numpad7", "Numpad8",     "Numpad9",   "NumpadDecimal", "NumpadSubtract",
    "NumpadAdd",  "ArrowUp", "ArrowDown",   "ArrowLeft", "ArrowRight",    "Home",
    "End",        "PageUp",  "PageDown",    "Insert",    "Delete",        "Pause",
    "ScrollLock", "KeyP",    "Minus",       "Equal",     "Digit0",        "KeyS",
    "KeyR",       "KeyO",    "KeyH",        "KeyI",      "KeyK",          "Period",
    "KeyW",       "KeyA",    "F1",          "F12",
};

}  // namespace

TEST(WebKeys, EveryKeyGivesThePcKeyboardsCode) {
    for (const PcCodeCase& c : pcCodes) {
        SCOPED_TRACE(c.name);
        const BrowserKeyAction a = mapBrowserKey({c.key, c.code});
        ASSERT_EQ(a.kind, BrowserKeyKind::keystroke);
        EXPECT_EQ(a.keystroke.extended, c.extended);
        EXPECT_EQ(a.keystroke.extended ? a.keystroke.second : a.keystroke.first, c.pcCode);
        EXPECT_EQ(a.keystroke.extended ? a.keystroke.first : a.keystroke.second, 0);
    }
    for (const HostKeyCase& c : hostKeys) {
        SCOPED_TRACE(c.name);
        const BrowserKeyAction a = mapBrowserKey(c.event);
        ASSERT_EQ(a.kind, BrowserKeyKind::hostKey);
        EXPECT_EQ(a.hostKey, c.hostKey);
    }
    // Tab moves the focus through the page's controls and never reaches the program.
    const BrowserKeyAction tab = mapBrowserKey({"Tab", "Tab"});
    EXPECT_EQ(tab.kind, BrowserKeyKind::ignored);
    EXPECT_FALSE(tab.preventDefault);
}

// Every key name at every place, alone, with Shift and with Alt: a keystroke must be the code
// the table gives that key name, a host key one the table of host keys names. A new entry in
// the page's tables needs its row above.
TEST(WebKeys, NoKeyGivesWhatTheTablesOfCodesDoNotName) {
    struct Modifiers {
        bool alt, shift;
    };
    for (const Modifiers m :
         {Modifiers{false, false}, Modifiers{false, true}, Modifiers{true, false}}) {
        for (const char* key : keyNames) {
            for (const char* place : keyPlaces) {
                const BrowserKeyEvent e{key, place, false, m.alt, m.shift};
                const BrowserKeyAction a = mapBrowserKey(e);
                const std::string what = std::string("key ") + key + " at " + place +
                                         (m.alt ? " with Alt" : "") +
                                         (m.shift ? " with Shift" : "");
                if (a.kind == BrowserKeyKind::keystroke) {
                    bool named = false;
                    for (const PcCodeCase& c : pcCodes) {
                        named = named ||
                                (std::string(c.key) == key && a.keystroke.extended == c.extended &&
                                 (a.keystroke.extended ? a.keystroke.second : a.keystroke.first) ==
                                     c.pcCode);
                    }
                    EXPECT_TRUE(named) << what << " gives a code no row names";
                } else if (a.kind == BrowserKeyKind::hostKey) {
                    bool named = false;
                    for (const HostKeyCase& c : hostKeys) {
                        named = named || ((c.event.key == key || c.event.code == place) &&
                                          c.event.alt == m.alt && a.hostKey == c.hostKey);
                    }
                    EXPECT_TRUE(named) << what << " is a host key no row names";
                }
            }
        }
    }
}
