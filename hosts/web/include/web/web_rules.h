#pragma once

// The browser host's rules, plain functions of their inputs: which keystroke or host key a
// browser key press gives, when the program gives the browser its turn, the page's rate, the
// picture at 4:3, the text that the screen shows and which run is on it. Built and tested on
// the desktop too; the glue that needs the browser is web_host.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/display.h"
#include "interactive/host_keys.h"
#include "interactive/rate.h"

namespace threebody {

// The steps-per-second value of the page's "rate" query parameter: a whole number from 1 to
// 10,000,000, or "max" for no pacing (0). Empty or anything else keeps the default pace and
// sets valid to false.
struct RateParameter {
    long long stepsPerSecond = defaultStepsPerSecond;
    bool valid = true;
};
RateParameter parseRateParameter(std::string_view text);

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

// The keys the page keeps for itself are the host keys of interactive/host_keys.h; the
// page's buttons send them through threebodyHostKey, by their numbers.

struct BrowserKeyAction {
    BrowserKeyKind kind = BrowserKeyKind::ignored;
    Keystroke keystroke{};
    HostKey hostKey = HostKey::none;
    // Whether the page keeps the browser from acting on the key as well (scrolling on Space
    // and the arrows). The browser's own shortcuts, the function keys and Ctrl and Alt
    // combinations, keep working, and Tab moves the focus.
    bool preventDefault = false;
};

// The same keystrokes as the window host gives. Ctrl+Pause or Ctrl+Scroll Lock (the browser
// may call it "Cancel") with Alt up is the break chord. A character is its code as typed
// (Latin-1; others give "?"), Ctrl+letter its control code; Enter, Escape and Backspace
// are their ASCII codes (Tab and Shift+Tab move the focus, as on any page, and never reach
// the program); arrows, Home, End, Page Up and Down, Insert, Delete and the function
// keys are extended keys with the PC keyboard's codes. Modifiers alone, Alt and Meta
// combinations (the browser's and the system's), dead keys and the rest are ignored. AltGr
// (reported as Ctrl+Alt) gives the character it types.
// The host keys come first: Pause without Ctrl (and Alt+P) pauses, Alt+Minus and Alt+Plus
// (Alt+=, Alt with the keypad's - and +) halve and double the pace, Alt+0 goes back to the
// starting pace, Alt+S saves the picture, Alt+R records, Alt+O opens the story chooser and
// Alt+Enter toggles full screen; Alt+H holds run ends, Alt+Left, Alt+Right and Alt+Up go
// back, forward and to the title, Alt+Period steps while paused, Alt+I shows the time and
// Alt+K the keys. A letter is read from the key
// typed, or from its place on the keyboard when Alt makes it type something else (Option on
// a Mac). A host key that repeats while held does nothing more, and is still kept from the
// browser and the program. Host keys and the break chord act wherever the focus is; a
// keystroke is the program's only while the picture has the focus, and is otherwise left to
// the browser (Enter and Space work the focused button).
BrowserKeyAction mapBrowserKey(const BrowserKeyEvent& event);

// When the program gives the browser its turn. The program gets a turn at each animation
// frame; in it, a paced run takes the polls that its rate has earned since the last turn and
// an unpaced run polls until the turn's time is used up. Each poll is one step of a run.
struct Pacing {
    long long stepsPerSecond = defaultStepsPerSecond;  // 0: as fast as the machine allows
    double turnBudget_ms = 12.0;  // leaves the browser the rest of a 60 Hz frame
    // Earned polls are kept for at most this long, so that a run does not race to catch up
    // after a wait or a hidden tab.
    double maxBacklog_ms = 100.0;

    double turnStart_ms = 0.0;
    double credit = 0.0;  // polls this turn may still take
};

// The program has its turn again at now_ms.
void beginTurn(Pacing& pacing, double now_ms);
// A poll at now_ms; true when the program should give the browser its turn now.
bool pollEndsTurn(Pacing& pacing, double now_ms);
// Whether the turn just begun has earned a step; a pace slower than the frame rate skips
// frames until it has.
bool turnHasCredit(const Pacing& pacing);

// The surface at 4:3 and scale as RGBA words (fourByThreeWidth(scale) by
// fourByThreeRows(scale)): each surface pixel scale wide, each output row the surface row
// under its centre, as every picture file draws it. out must hold that many words.
void drawFourByThree(const Surface& surface, int scale, std::uint32_t* out);

// The text that the screen shows, read from its text grid: each 8 x 14 cell that holds one of
// the font's glyphs in one colour on black is that character, a black cell a space, anything
// else (the background, the picture of a run) no text. The lines are the runs of text cells
// of a row, trimmed, without those made of one repeated symbol (the rules around the title):
// first those inside the picture's viewport, top to bottom, then those of the margin (the
// key-help panel), then those that start in its first column (the closing texts). out gets
// the lines in UTF-8, each ended by "\n"; it is cleared first and, reserved with
// screenTextMaxBytes, never grows.
inline constexpr std::size_t screenTextMaxBytes = textRows * (textColumns * 2 + 1);
void readScreenText(const Surface& surface, std::string& out);

// Which run the picture's name tells of, as the walk says where it stands: the run under way,
// or the one that has just ended, while its picture stands and over the page that follows
// it; on any other screen none.
struct RunLabel {
    int sequence = 0;  // 0: no run to tell of
    int sequenceCount = 0;
    bool running = false;
};
// The walk now stands at where; true when what the picture's name says has changed.
bool noteScreen(RunLabel& label, const Whereabouts& where);
// "Sequence N of K, running" or "Sequence N of K, ended" into out (NUL-terminated); empty
// when there is no run to tell of.
void runLabel(const RunLabel& label, char* out, std::size_t size);

}  // namespace threebody
