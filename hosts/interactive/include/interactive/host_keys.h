#pragma once

// The keys the window and the page keep for themselves, once: their numbers, their chords,
// whether a held key repeats them, and the words that the key panel, the page's Keys dialog
// and the README give them. The window's SDL bindings, the browser's chords, the panel and
// the page's script are all read from here; the program itself never sees these keys.
//
// A held key: the pace keys (slower, faster) and the step key act again on every repeat the
// keyboard sends, as a media player's speed and frame keys do; every other host key acts on
// the first press only, so that holding Pause or Alt+H does not flicker.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace threebody {

// The numbers are fixed: the page's buttons send them through its module's exported table,
// and a new key takes the next free number (describe, sound and the presenter's keys come
// after keyPanel).
enum class HostKey : std::uint8_t {
    none = 0,
    pause = 1,         // pause or go on; goes on from a held run's end
    slower = 2,        // halve the pace
    faster = 3,        // double the pace
    startingPace = 4,  // back to the pace the host started with
    savePicture = 5,   // save the picture at 4:3 (a file, or a download)
    record = 6,        // start or stop a recording
    openStory = 7,     // open the story chooser (the page; the window takes a file argument)
    fullScreen = 8,    // full screen, or back
    hold = 9,          // hold each run's end, or stop holding
    back = 10,         // this run's page again, or the page before
    forward = 11,      // the next page
    toTitle = 12,      // the title
    step = 13,         // a sixtieth of a second's steps while paused in a run
    readout = 14,      // the time in the title or status line, or not
    keyPanel = 15,     // the panel (the page: the dialog) of keys, shown or hidden

    // What the bodies do, in words and in sound.
    describe = 16,  // the run's events as news, or not
    sound = 17,     // the run's sound, or silence
};
// The highest number a page's button may send.
inline constexpr int lastHostKey = static_cast<int>(HostKey::sound);

// Which modifiers a chord wants. altNotCtrl: Alt held, Ctrl up (Ctrl+Alt is AltGr on some
// systems, which types characters). notCtrl: Ctrl up, Alt either way (Pause alone; Ctrl+Pause
// is the break chord).
enum class ChordModifiers : std::uint8_t { altNotCtrl, notCtrl };

// One chord of a host key. typed: the character the key types when it is a letter, digit or
// sign ("p", "-", "0"), which decides where the layout has one; code: the key's place on the
// keyboard as the browser's KeyboardEvent.code names it ("KeyP", "NumpadAdd", "ArrowLeft"),
// which decides for the keys that type nothing and where Alt makes a key type something else.
struct HostKeyChord {
    std::string_view typed;
    std::string_view code;
    ChordModifiers modifiers = ChordModifiers::altNotCtrl;
};

// Where a host key is offered.
enum class HostKeyHosts : std::uint8_t { both, pageOnly };

struct HostKeyEntry {
    HostKey key;
    std::string_view name;  // the action's name in the page's table and in the key tables
    std::span<const HostKeyChord> chords;
    bool repeats;               // a held key acts again on each repeat
    std::string_view keysText;  // the chords in words: "Pause, Alt+P"
    std::string_view words;     // what it does: "pause, go on"
    HostKeyHosts hosts = HostKeyHosts::both;
};

namespace host_key_chords {
// clang-format off
inline constexpr HostKeyChord pause[] = {{"", "Pause", ChordModifiers::notCtrl}, {"p", "KeyP"}};
inline constexpr HostKeyChord slower[] = {{"-", "Minus"}, {"", "NumpadSubtract"}};
inline constexpr HostKeyChord faster[] = {{"+", "Equal"}, {"=", "Equal"}, {"", "NumpadAdd"}};
inline constexpr HostKeyChord startingPace[] = {{"0", "Digit0"}, {"", "Numpad0"}};
inline constexpr HostKeyChord savePicture[] = {{"s", "KeyS"}};
inline constexpr HostKeyChord record[] = {{"r", "KeyR"}};
inline constexpr HostKeyChord openStory[] = {{"o", "KeyO"}};
inline constexpr HostKeyChord fullScreen[] = {{"", "Enter"}, {"", "NumpadEnter"}};
inline constexpr HostKeyChord hold[] = {{"h", "KeyH"}};
inline constexpr HostKeyChord back[] = {{"", "ArrowLeft"}};
inline constexpr HostKeyChord forward[] = {{"", "ArrowRight"}};
inline constexpr HostKeyChord toTitle[] = {{"", "ArrowUp"}};
inline constexpr HostKeyChord step[] = {{"", "Period"}};
inline constexpr HostKeyChord readout[] = {{"i", "KeyI"}};
inline constexpr HostKeyChord keyPanel[] = {{"k", "KeyK"}};
// clang-format on

// Alt+W ("words"), not Alt+D: browsers on Linux and Windows keep Alt+D for the address bar,
// the key a keyboard user leaves a page by. Alt+W and Alt+A are free in Chromium, Firefox,
// GNOME, KDE, Xfce and JWM, and in the screen readers, which take Insert or Caps Lock.
inline constexpr HostKeyChord describe[] = {{"w", "KeyW"}};
inline constexpr HostKeyChord sound[] = {{"a", "KeyA"}};
}  // namespace host_key_chords

// Every host key, in the order the key panel and the Keys dialog list them.
// clang-format off
inline constexpr std::array<HostKeyEntry, 17> hostKeyTable = {{
    {HostKey::pause, "pause", host_key_chords::pause, false, "Pause, Alt+P", "pause, go on"},
    {HostKey::step, "step", host_key_chords::step, true, "Alt+Period", "a few steps while paused"},
    {HostKey::slower, "slower", host_key_chords::slower, true, "Alt+Minus", "slower"},
    {HostKey::faster, "faster", host_key_chords::faster, true, "Alt+Plus", "faster"},
    {HostKey::startingPace, "startingPace", host_key_chords::startingPace, false, "Alt+0", "the starting pace"},
    {HostKey::hold, "hold", host_key_chords::hold, false, "Alt+H", "hold each run's end"},
    {HostKey::back, "back", host_key_chords::back, false, "Alt+Left", "back"},
    {HostKey::forward, "forward", host_key_chords::forward, false, "Alt+Right", "forward"},
    {HostKey::toTitle, "toTitle", host_key_chords::toTitle, false, "Alt+Up", "the title"},
    {HostKey::readout, "readout", host_key_chords::readout, false, "Alt+I", "the time in the title"},
    {HostKey::savePicture, "savePicture", host_key_chords::savePicture, false, "Alt+S", "save the picture"},
    {HostKey::record, "record", host_key_chords::record, false, "Alt+R", "start, stop a recording"},
    {HostKey::openStory, "openStory", host_key_chords::openStory, false, "Alt+O", "open a story", HostKeyHosts::pageOnly},
    {HostKey::fullScreen, "fullScreen", host_key_chords::fullScreen, false, "Alt+Enter", "full screen"},
    {HostKey::keyPanel, "keyPanel", host_key_chords::keyPanel, false, "Alt+K", "this panel"},
    // What the bodies do.
    {HostKey::describe, "describe", host_key_chords::describe, false, "Alt+W", "say what the bodies do"},
    {HostKey::sound, "sound", host_key_chords::sound, false, "Alt+A", "the run's sound"},
}};
// clang-format on

// The entry of a key, or nothing for none and numbers outside the table.
const HostKeyEntry* hostKeyEntry(HostKey key);
// The key of an action's name ("pause"), or none.
HostKey hostKeyNamed(std::string_view name);
// Whether a press of key acts: a first press always, a repeat only for a key that repeats.
bool hostKeyActs(HostKey key, bool repeat);

}  // namespace threebody
