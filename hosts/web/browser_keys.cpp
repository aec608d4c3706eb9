// Which keystroke, break or host key a browser key press gives the page.

#include "web/browser_keys.h"

#include <string>

#include "interactive/pc_keys.h"
#include "interactive/typed_text.h"

namespace threebody {

namespace {

struct NamedKey {
    std::string_view key;  // KeyboardEvent.key
    PcKey pcKey;
    bool preventDefault;
};

// The keys that are not characters. Keys that would scroll the page or move the focus are
// kept from the browser; the function keys are not, so that reload, full screen and the
// developer tools stay at hand. "Clear" is the keypad's 5 with Num Lock off.
constexpr NamedKey namedKeys[] = {
    {"Enter", PcKey::enter, true},
    {"Escape", PcKey::escape, true},
    {"Backspace", PcKey::backspace, true},
    {"ArrowUp", PcKey::up, true},
    {"ArrowDown", PcKey::down, true},
    {"ArrowLeft", PcKey::left, true},
    {"ArrowRight", PcKey::right, true},
    {"Home", PcKey::home, true},
    {"End", PcKey::end, true},
    {"PageUp", PcKey::pageUp, true},
    {"PageDown", PcKey::pageDown, true},
    {"Insert", PcKey::insert, true},
    {"Delete", PcKey::del, true},
    {"Clear", PcKey::keypadCentre, true},
    {"F1", PcKey::f1, false},
    {"F2", PcKey::f2, false},
    {"F3", PcKey::f3, false},
    {"F4", PcKey::f4, false},
    {"F5", PcKey::f5, false},
    {"F6", PcKey::f6, false},
    {"F7", PcKey::f7, false},
    {"F8", PcKey::f8, false},
    {"F9", PcKey::f9, false},
    {"F10", PcKey::f10, false},
    {"F11", PcKey::f11, false},
    {"F12", PcKey::f12, false},
};

// Pause on newer keyboards, Scroll Lock on older ones; with Ctrl held the browser may name it
// "Cancel".
bool isBreakKey(const BrowserKeyEvent& e) {
    return e.code == "Pause" || e.code == "ScrollLock" || e.key == "Pause" ||
           e.key == "ScrollLock" || e.key == "Cancel";
}

// The code point of a key that types one character, or -1 when the key is a name ("Enter")
// or not valid UTF-8.
long singleCharacter(std::string_view key) {
    if (key.empty())
        return -1;
    const Utf8Character c = firstUtf8Character(key);
    if (!c.valid || c.length != key.size())
        return -1;
    return static_cast<long>(c.codePoint);
}

bool isPauseKey(const BrowserKeyEvent& e) {
    return e.code == "Pause" || e.key == "Pause";
}

// What Alt with a key asks of the host. The character typed decides when it is one of the
// host keys' letters, digits or signs; when Alt has made the key type something else, its
// place on the keyboard decides.
HostKey altHostKey(const BrowserKeyEvent& e) {
    struct Chord {
        std::string_view text, code;
        HostKey hostKey;
    };
    constexpr Chord chords[] = {
        {"p", "KeyP", HostKey::pause},          {"-", "Minus", HostKey::slower},
        {"+", "Equal", HostKey::faster},        {"=", "Equal", HostKey::faster},
        {"0", "Digit0", HostKey::startingPace}, {"s", "KeyS", HostKey::savePicture},
        {"r", "KeyR", HostKey::record},         {"o", "KeyO", HostKey::openStory},
        {"", "Enter", HostKey::fullScreen},     {"", "NumpadEnter", HostKey::fullScreen},
        {"h", "KeyH", HostKey::hold},           {"", "ArrowLeft", HostKey::back},
        {"", "ArrowRight", HostKey::forward},   {"", "ArrowUp", HostKey::toTitle},
        {"", "Period", HostKey::step},          {"i", "KeyI", HostKey::readout},
        {"k", "KeyK", HostKey::keyPanel},
    };
    // The keypad's signs are the same whatever the layout and Num Lock.
    if (e.code == "NumpadSubtract")
        return HostKey::slower;
    if (e.code == "NumpadAdd")
        return HostKey::faster;
    std::string typed(e.key);
    if (typed.size() == 1 && typed[0] >= 'A' && typed[0] <= 'Z')
        typed[0] = static_cast<char>(typed[0] - 'A' + 'a');
    const bool typesPlainly =
        typed.size() == 1 &&
        ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= '0' && typed[0] <= '9') ||
         typed[0] == '-' || typed[0] == '+' || typed[0] == '=');
    for (const Chord& c : chords) {
        if (typesPlainly ? typed == c.text : e.code == c.code)
            return c.hostKey;
    }
    return HostKey::none;
}

BrowserKeyAction hostKeyAction(HostKey key, bool repeat) {
    if (repeat)
        return {BrowserKeyKind::ignored, {}, HostKey::none, true};
    return {BrowserKeyKind::hostKey, {}, key, true};
}

// The keystroke of a key typed into the picture.
BrowserKeyAction programKey(const BrowserKeyEvent& e) {
    // AltGr arrives as Ctrl+Alt with the character it types.
    const bool altGr = e.ctrl && e.alt;
    if (e.meta || (e.alt && !altGr))
        return {};
    const bool ctrl = e.ctrl && !altGr;

    if (const long cp = singleCharacter(e.key); cp >= 0) {
        if (ctrl) {
            // Ctrl with a letter gives its control code; the browser keeps its shortcuts.
            const std::uint8_t code = controlCode(static_cast<std::uint32_t>(cp));
            if (code == 0)
                return {};
            return {BrowserKeyKind::keystroke, ordinaryKey(code), HostKey::none, false};
        }
        // As in the window: Latin-1 characters give their code, the rest a question mark.
        const int code = typedCode(static_cast<std::uint32_t>(cp));
        if (code < 0)
            return {};
        return {BrowserKeyKind::keystroke, ordinaryKey(static_cast<std::uint8_t>(code)),
                HostKey::none, true};
    }

    for (const NamedKey& k : namedKeys) {
        if (k.key != e.key)
            continue;
        // Ctrl with a named key is mostly the browser's (Ctrl+Tab, Ctrl+Page Down).
        return {BrowserKeyKind::keystroke, pcKeystroke(k.pcKey), HostKey::none,
                k.preventDefault && !ctrl};
    }
    return {};
}

}  // namespace

BrowserKeyAction mapBrowserKey(const BrowserKeyEvent& e) {
    // Host keys come first, wherever the focus is.
    if (isPauseKey(e) && !e.ctrl && !e.meta)
        return hostKeyAction(HostKey::pause, e.repeat);
    if (e.alt && !e.ctrl && !e.meta) {
        if (const HostKey key = altHostKey(e); key != HostKey::none)
            return hostKeyAction(key, e.repeat);
    }
    if (isBreakKey(e)) {
        if (breakChordHeld(e.ctrl, e.alt))
            return {BrowserKeyKind::breakChord, {}, HostKey::none, true};
        return {};
    }
    // Elsewhere the key is the browser's: Enter and Space work the focused button.
    if (!e.pictureFocused)
        return {};
    return programKey(e);
}

}  // namespace threebody
