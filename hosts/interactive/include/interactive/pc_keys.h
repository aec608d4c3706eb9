#pragma once

// The keys that are not characters, and the key code the program reads for each after its 0.
// The window and the web page both look their keys up here, so that the two always agree.

#include <array>
#include <cstddef>
#include <cstdint>

#include "display/key_queue.h"

namespace threebody {

enum class PcKey : std::uint8_t {
    enter,
    escape,
    backspace,
    tab,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    pageUp,
    left,
    keypadCentre,  // the keypad's 5 with Num Lock off
    right,
    end,
    down,
    pageDown,
    insert,
    del,
};

struct PcKeyCode {
    PcKey key;
    // Extended keys give a 0 and then code; the others give code alone, an ASCII control code.
    bool extended;
    std::uint8_t code;
};

// In the order of PcKey, so that a key's entry is at its own index.
inline constexpr std::array<PcKeyCode, 27> pcKeyCodes{{
    {PcKey::enter, false, 13},   {PcKey::escape, false, 27}, {PcKey::backspace, false, 8},
    {PcKey::tab, false, 9},      {PcKey::f1, true, 59},      {PcKey::f2, true, 60},
    {PcKey::f3, true, 61},       {PcKey::f4, true, 62},      {PcKey::f5, true, 63},
    {PcKey::f6, true, 64},       {PcKey::f7, true, 65},      {PcKey::f8, true, 66},
    {PcKey::f9, true, 67},       {PcKey::f10, true, 68},     {PcKey::f11, true, 133},
    {PcKey::f12, true, 134},     {PcKey::home, true, 71},    {PcKey::up, true, 72},
    {PcKey::pageUp, true, 73},   {PcKey::left, true, 75},    {PcKey::keypadCentre, true, 76},
    {PcKey::right, true, 77},    {PcKey::end, true, 79},     {PcKey::down, true, 80},
    {PcKey::pageDown, true, 81}, {PcKey::insert, true, 82},  {PcKey::del, true, 83},
}};

// The keystroke a key gives.
inline Keystroke pcKeystroke(PcKey key) {
    const PcKeyCode& c = pcKeyCodes[static_cast<std::size_t>(key)];
    return c.extended ? extendedKey(c.code) : ordinaryKey(c.code);
}

// Ctrl with a letter (either case) gives its control code, 1 for A to 26 for Z; 0 for
// anything that is not a letter.
inline std::uint8_t controlCode(std::uint32_t letter) {
    if (letter >= 'a' && letter <= 'z')
        return static_cast<std::uint8_t>(letter - 'a' + 1);
    if (letter >= 'A' && letter <= 'Z')
        return static_cast<std::uint8_t>(letter - 'A' + 1);
    return 0;
}

// Break shares its key with Pause on newer keyboards and with Scroll Lock on older ones.
// Either key is the break chord with Ctrl held and Alt up; otherwise it does nothing.
inline bool breakChordHeld(bool ctrl, bool alt) {
    return ctrl && !alt;
}

}  // namespace threebody
