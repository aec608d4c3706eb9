#pragma once

// What a key press in the window means: a keystroke for the program, the break chord, or a
// key the window keeps for itself. Arguments are SDL's key symbol, scan code and modifier
// state as plain numbers, so that this stays testable without a window.

#include <cstdint>

#include "display/key_queue.h"
#include "interactive/host_keys.h"

namespace threebody {

// The keys the window acts on itself, the program never seeing them, are the host keys of
// interactive/host_keys.h that both hosts offer; their SDL bindings come from that table.

struct KeyPress {
    // nothingForProgram: a printable key, whose character comes as text input, or a key the
    // program has no use for. keptByWindow: a host key (hostKey), which the window acts on.
    enum class Kind { nothingForProgram, keystroke, breakChord, keptByWindow };
    Kind kind = Kind::nothingForProgram;
    Keystroke key{};
    HostKey hostKey{};
    // A keystroke that is the host's in some states (Esc in full screen, Page Down with the
    // presenter's keys): the controls decide, and the program gets key when they say so.
    HostKey hostsFirst{};
};
KeyPress translateKeyDown(std::int32_t sym, std::int32_t scancode, std::uint16_t mod);

// The keystrokes of a piece of typed text (UTF-8), at most capacity of them; returns how many.
// Characters up to U+00FF give their code, others a '?'. Text that a key press has already
// delivered as a control code (Ctrl+letter) gives none.
int translateTextInput(const char* utf8, std::uint16_t mod, Keystroke* out, int capacity);

}  // namespace threebody
