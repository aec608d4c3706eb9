#pragma once

// What a key press in the window means: a keystroke for the program, the break chord, or a
// key the window keeps for itself. Arguments are SDL's key symbol, scan code and modifier
// state as plain numbers, so that this stays testable without a window.

#include <cstdint>

#include "display/key_queue.h"

namespace threebody {

// The keys the window acts on itself; the program never sees them. A new one goes here, in
// the table of bindings in key_translation.cpp and in the event loop's runHostKey.
enum class HostKey {
    toggleFullscreen,  // Alt+Enter
    togglePause,       // Pause without Ctrl, Alt+P
    slowerPace,        // Alt+Minus
    fasterPace,        // Alt+Plus, Alt+=
    startingPace,      // Alt+0
    savePicture,       // Alt+S
    toggleRecording,   // Alt+R
    toggleHold,        // Alt+H
    back,              // Alt+Left
    forward,           // Alt+Right
    toTitle,           // Alt+Up
    stepWhilePaused,   // Alt+Period
    toggleReadout,     // Alt+I
    toggleKeyPanel,    // Alt+K
};

struct KeyPress {
    // nothingForProgram: a printable key, whose character comes as text input, or a key the
    // program has no use for. keptByWindow: a host key (hostKey), which the window acts on.
    enum class Kind { nothingForProgram, keystroke, breakChord, keptByWindow };
    Kind kind = Kind::nothingForProgram;
    Keystroke key{};
    HostKey hostKey{};
};
KeyPress translateKeyDown(std::int32_t sym, std::int32_t scancode, std::uint16_t mod);

// The keystrokes of a piece of typed text (UTF-8), at most capacity of them; returns how many.
// Characters up to U+00FF give their code, others a '?'. Text that a key press has already
// delivered as a control code (Ctrl+letter) gives none.
int translateTextInput(const char* utf8, std::uint16_t mod, Keystroke* out, int capacity);

}  // namespace threebody
