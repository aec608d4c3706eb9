#pragma once

// Which keystroke, break or host key a browser key press gives the page: a plain function of
// the press, built and tested on the desktop too.

#include <cstdint>
#include <string>
#include <string_view>

#include "display/display.h"
#include "interactive/host_keys.h"

namespace threebody {

// One keydown event as the page sees it (KeyboardEvent.key and .code and the modifiers).
struct BrowserKeyEvent {
    std::string_view key;
    std::string_view code;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool meta = false;
    bool repeat = false;  // the key is held and the keyboard repeats it
    // Whether the picture has the keyboard focus: the program's keys are typed only there,
    // while the host keys act wherever the focus is.
    bool pictureFocused = true;
};

enum class BrowserKeyKind { ignored, keystroke, breakChord, hostKey };

// The keys the page keeps for itself are the host keys of interactive/host_keys.h, as the
// window's are; the program never sees them.
struct BrowserKeyAction {
    BrowserKeyKind kind = BrowserKeyKind::ignored;
    Keystroke keystroke{};
    HostKey hostKey = HostKey::none;
    // Whether the page keeps the browser from acting on the key as well (scrolling on Space
    // and the arrows). The browser's own shortcuts, the function keys and Ctrl and Alt
    // combinations, keep working, and Tab moves the focus.
    bool preventDefault = false;
    // A keystroke that is the host's in some states (Esc in full screen, Page Down with the
    // presenter's keys): the controls decide, and the program gets it when they say so.
    HostKey hostsFirst = HostKey::none;
};

// The same keystrokes as the window host gives. Ctrl+Pause or Ctrl+Scroll Lock (the browser
// may call it "Cancel") with Alt up is the break chord. A character is its code as typed
// (Latin-1; others give "?"), Ctrl+letter its control code; Enter, Escape and Backspace
// are their ASCII codes (Tab and Shift+Tab move the focus, as on any page, and never reach
// the program); arrows, Home, End, Page Up and Down, Insert, Delete and the function
// keys are extended keys with the PC keyboard's codes. Modifiers alone, Alt and Meta
// combinations (the browser's and the system's), dead keys and the rest are ignored. AltGr
// (reported as Ctrl+Alt) gives the character it types.
// The host keys come first, by the chords of the table of host keys (hostKeyTable): Pause
// without Ctrl, and the Alt chords (Alt+P, Alt+Minus, Alt+Plus, Alt+H, Alt+Left...). A
// letter, digit or sign is read from the key typed, or from its place on the keyboard when Alt
// makes it type something else (Option on a Mac); the keypad's keys and those that type
// nothing are read from their place. A held key repeats only the host keys that the table
// says repeat (the pace and the step); any other does nothing more, and is still kept from
// the browser and the program. Host keys and the break chord act wherever the focus is; a
// keystroke is the program's only while the picture has the focus, and is otherwise left to
// the browser (Enter and Space work the focused button). Esc, Page Down and Page Up alone are
// keystrokes that the controls see first (hostsFirst), repeats too; with the focus off the
// picture they are host keys alone.
BrowserKeyAction mapBrowserKey(const BrowserKeyEvent& event);

// The table of host keys for the page's script, which holds none of the numbers itself: a
// JSON array, in the table's order, of {"number", "name", "keys", "words", "repeats",
// "pageOnly"}, each number the HostKey's.
std::string hostKeyTableJson();

}  // namespace threebody
