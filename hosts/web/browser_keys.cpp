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

// The chord of the table that a key press with its modifiers is, or none. The keypad's signs
// and Enter are the same whatever the layout and Num Lock, so they are read from their place
// first; then a key that types a letter, digit or sign plainly is read from what it types, and
// any other from its place. A keypad digit's chord is read from the digit it types: with Num
// Lock off the key is Insert, End or an arrow, which is not the chord.
HostKey tableHostKey(const BrowserKeyEvent& e) {
    if (e.meta)
        return HostKey::none;
    std::string typed(e.key);
    if (typed.size() == 1 && typed[0] >= 'A' && typed[0] <= 'Z')
        typed[0] = static_cast<char>(typed[0] - 'A' + 'a');
    const bool typesPlainly =
        typed.size() == 1 &&
        ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= '0' && typed[0] <= '9') ||
         typed[0] == '-' || typed[0] == '+' || typed[0] == '=');
    const auto wants = [&e](const HostKeyChord& c) {
        switch (c.modifiers) {
            case ChordModifiers::notCtrl:
                return !e.ctrl;
            case ChordModifiers::neither:
                return !e.alt && !e.ctrl;
            case ChordModifiers::altNotCtrl:
                break;
        }
        return e.alt && !e.ctrl;
    };
    const auto isKeypad = [](const HostKeyChord& c) {
        return c.typed.empty() && c.code.starts_with("Numpad");
    };
    const auto isKeypadDigit = [&isKeypad](const HostKeyChord& c) {
        return isKeypad(c) && c.code.size() == 7 && c.code[6] >= '0' && c.code[6] <= '9';
    };
    for (const HostKeyEntry& entry : hostKeyTable) {
        for (const HostKeyChord& c : entry.chords) {
            if (wants(c) && isKeypad(c) && !isKeypadDigit(c) && e.code == c.code)
                return entry.key;
        }
    }
    for (const HostKeyEntry& entry : hostKeyTable) {
        for (const HostKeyChord& c : entry.chords) {
            if (!wants(c) || isKeypad(c))
                continue;
            // A key that types nothing has its name for its text ("Pause"), on some browsers
            // its only name.
            const bool matches = typesPlainly
                                     ? typed == c.typed
                                     : e.code == c.code || (c.typed.empty() && e.key == c.code);
            if (matches)
                return entry.key;
        }
    }
    return HostKey::none;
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
    // Host keys come first, wherever the focus is; a repeat of one that does not repeat is
    // kept from the browser and does nothing.
    if (const HostKey key = tableHostKey(e); key != HostKey::none) {
        const HostKeyEntry* entry = hostKeyEntry(key);
        if (entry != nullptr && entry->hosts == HostKeyHosts::bothUnlisted) {
            // The controls decide, repeats too; the keystroke waits in case they hand it on.
            BrowserKeyAction a = e.pictureFocused ? programKey(e) : BrowserKeyAction{};
            if (a.kind != BrowserKeyKind::keystroke)
                return {BrowserKeyKind::hostKey, {}, key, false};
            a.hostsFirst = key;
            return a;
        }
        if (!hostKeyActs(key, e.repeat))
            return {BrowserKeyKind::ignored, {}, HostKey::none, true};
        return {BrowserKeyKind::hostKey, {}, key, true};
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

namespace {

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

}  // namespace

std::string hostKeyTableJson() {
    std::string out = "[";
    for (const HostKeyEntry& e : hostKeyTable) {
        if (out.size() > 1)
            out += ',';
        out += "{\"number\":" + std::to_string(static_cast<int>(e.key)) + ",\"name\":";
        appendJsonString(out, e.name);
        out += ",\"keys\":";
        appendJsonString(out, e.keysText);
        out += ",\"words\":";
        appendJsonString(out, e.words);
        out += ",\"repeats\":";
        out += e.repeats ? "true" : "false";
        out += ",\"pageOnly\":";
        out += e.hosts == HostKeyHosts::pageOnly ? "true" : "false";
        out += '}';
    }
    return out + "]";
}

}  // namespace threebody
