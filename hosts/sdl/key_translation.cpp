#include "key_translation.h"

#include <SDL_keyboard.h>

#include <cstring>
#include <string_view>

#include "interactive/pc_keys.h"
#include "interactive/typed_text.h"

namespace threebody {
namespace {

bool held(std::uint16_t mod, std::uint16_t keys) {
    return (mod & keys) != 0;
}

// The SDL symbol of a chord in the host key table: the character it types, or the key the
// browser's code names; SDLK_UNKNOWN for a code this table does not know.
constexpr SDL_Keycode symbolOf(const HostKeyChord& chord) {
    if (chord.typed.size() == 1)
        return static_cast<SDL_Keycode>(static_cast<unsigned char>(chord.typed[0]));
    struct Code {
        std::string_view code;
        SDL_Keycode sym;
    };
    constexpr Code codes[] = {
        {"Enter", SDLK_RETURN},
        {"NumpadEnter", SDLK_KP_ENTER},
        {"NumpadSubtract", SDLK_KP_MINUS},
        {"NumpadAdd", SDLK_KP_PLUS},
        {"Numpad0", SDLK_KP_0},
        {"ArrowLeft", SDLK_LEFT},
        {"ArrowRight", SDLK_RIGHT},
        {"ArrowUp", SDLK_UP},
        {"Period", SDLK_PERIOD},
        {"Pause", SDLK_PAUSE},
        {"PageDown", SDLK_PAGEDOWN},
        {"PageUp", SDLK_PAGEUP},
        {"Escape", SDLK_ESCAPE},
    };
    for (const Code& c : codes) {
        if (c.code == chord.code)
            return c.sym;
    }
    return SDLK_UNKNOWN;
}

// The host key a symbol gives with Alt held and Ctrl up, or none. Keys only the page offers
// (the story chooser) are not the window's.
HostKey altHostKey(SDL_Keycode sym) {
    for (const HostKeyEntry& e : hostKeyTable) {
        if (e.hosts != HostKeyHosts::both)
            continue;
        for (const HostKeyChord& c : e.chords) {
            if (c.modifiers == ChordModifiers::altNotCtrl && symbolOf(c) == sym)
                return e.key;
        }
    }
    return HostKey::none;
}

// The host key of the Pause key alone: the table's chord for it.
HostKey pauseHostKey() {
    for (const HostKeyEntry& e : hostKeyTable) {
        for (const HostKeyChord& c : e.chords) {
            if (c.modifiers == ChordModifiers::notCtrl && c.code == "Pause")
                return e.key;
        }
    }
    return HostKey::none;
}

// The host key of a plain key with Alt and Ctrl up (Esc, Page Down), or none.
HostKey plainHostKey(SDL_Keycode sym) {
    for (const HostKeyEntry& e : hostKeyTable) {
        for (const HostKeyChord& c : e.chords) {
            if (c.modifiers == ChordModifiers::neither && symbolOf(c) == sym)
                return e.key;
        }
    }
    return HostKey::none;
}

struct NamedKey {
    SDL_Keycode sym;
    PcKey key;
};

// The keys that are not characters, by their symbol.
constexpr NamedKey namedKeys[] = {
    {SDLK_RETURN, PcKey::enter},
    {SDLK_KP_ENTER, PcKey::enter},
    {SDLK_ESCAPE, PcKey::escape},
    {SDLK_BACKSPACE, PcKey::backspace},
    {SDLK_TAB, PcKey::tab},
    {SDLK_F1, PcKey::f1},
    {SDLK_F2, PcKey::f2},
    {SDLK_F3, PcKey::f3},
    {SDLK_F4, PcKey::f4},
    {SDLK_F5, PcKey::f5},
    {SDLK_F6, PcKey::f6},
    {SDLK_F7, PcKey::f7},
    {SDLK_F8, PcKey::f8},
    {SDLK_F9, PcKey::f9},
    {SDLK_F10, PcKey::f10},
    {SDLK_F11, PcKey::f11},
    {SDLK_F12, PcKey::f12},
    {SDLK_HOME, PcKey::home},
    {SDLK_UP, PcKey::up},
    {SDLK_PAGEUP, PcKey::pageUp},
    {SDLK_LEFT, PcKey::left},
    {SDLK_RIGHT, PcKey::right},
    {SDLK_END, PcKey::end},
    {SDLK_DOWN, PcKey::down},
    {SDLK_PAGEDOWN, PcKey::pageDown},
    {SDLK_INSERT, PcKey::insert},
    {SDLK_DELETE, PcKey::del},
};

struct KeypadKey {
    SDL_Scancode scancode;
    PcKey key;
};

// With Num Lock off the keypad is a second set of cursor keys; with it on, its digits arrive
// as typed text.
constexpr KeypadKey keypadKeys[] = {
    {SDL_SCANCODE_KP_7, PcKey::home},         {SDL_SCANCODE_KP_8, PcKey::up},
    {SDL_SCANCODE_KP_9, PcKey::pageUp},       {SDL_SCANCODE_KP_4, PcKey::left},
    {SDL_SCANCODE_KP_5, PcKey::keypadCentre}, {SDL_SCANCODE_KP_6, PcKey::right},
    {SDL_SCANCODE_KP_1, PcKey::end},          {SDL_SCANCODE_KP_2, PcKey::down},
    {SDL_SCANCODE_KP_3, PcKey::pageDown},     {SDL_SCANCODE_KP_0, PcKey::insert},
    {SDL_SCANCODE_KP_PERIOD, PcKey::del},
};

// Ctrl without Alt: Ctrl+Alt is AltGr on some systems, which types characters.
bool controlHeld(std::uint16_t mod) {
    return held(mod, KMOD_CTRL) && !held(mod, KMOD_ALT);
}

}  // namespace

KeyPress translateKeyDown(std::int32_t sym, std::int32_t scancode, std::uint16_t mod) {
    using Kind = KeyPress::Kind;
    const bool pauseKey = scancode == SDL_SCANCODE_PAUSE || sym == SDLK_PAUSE;
    const bool breakKey = pauseKey || scancode == SDL_SCANCODE_SCROLLLOCK || sym == SDLK_SCROLLLOCK;
    if (breakKey) {
        if (breakChordHeld(held(mod, KMOD_CTRL), held(mod, KMOD_ALT)))
            return {Kind::breakChord};
        // Pause without Ctrl pauses; Ctrl+Alt+Pause stays nothing at all.
        if (pauseKey && !held(mod, KMOD_CTRL))
            return {Kind::keptByWindow, {}, pauseHostKey()};
        return {};
    }
    if (held(mod, KMOD_ALT) && !held(mod, KMOD_CTRL)) {
        if (const HostKey key = altHostKey(sym); key != HostKey::none)
            return {Kind::keptByWindow, {}, key};
    }
    for (const NamedKey& k : namedKeys) {
        if (sym != k.sym)
            continue;
        const bool plain = !held(mod, KMOD_ALT) && !held(mod, KMOD_CTRL);
        return {Kind::keystroke, pcKeystroke(k.key), {}, plain ? plainHostKey(sym) : HostKey::none};
    }
    // The symbol follows the keyboard layout, so Ctrl+C is 3 wherever C is.
    if (controlHeld(mod) && sym >= SDLK_a && sym <= SDLK_z)
        return {Kind::keystroke, ordinaryKey(controlCode(static_cast<std::uint32_t>(sym)))};
    if (!held(mod, KMOD_NUM)) {
        for (const KeypadKey& k : keypadKeys) {
            if (scancode == k.scancode)
                return {Kind::keystroke, pcKeystroke(k.key)};
        }
    }
    // Printable keys arrive as text, with Shift, Caps Lock and the layout applied.
    return {};
}

int translateTextInput(const char* utf8, std::uint16_t mod, Keystroke* out, int capacity) {
    std::string_view text(utf8, std::strlen(utf8));
    int count = 0;
    while (!text.empty() && count < capacity) {
        const Utf8Character c = firstUtf8Character(text);
        text.remove_prefix(c.length);
        const std::uint32_t cp = c.valid ? c.codePoint : '?';
        // The key press has already given this letter's control code.
        if (controlHeld(mod) && controlCode(cp) != 0)
            continue;
        const int code = typedCode(cp);
        if (code >= 0)
            out[count++] = ordinaryKey(static_cast<std::uint8_t>(code));
    }
    return count;
}

}  // namespace threebody
