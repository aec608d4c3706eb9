#pragma once

// Typed text as the program reads it: one byte per character, in Latin-1. Both the window and
// the web page receive keys as UTF-8 text and decode it here.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace threebody {

struct Utf8Character {
    std::uint32_t codePoint = 0;
    // Bytes taken: the whole sequence when valid; when not, up to where it broke (at least 1).
    std::size_t length = 0;
    // False for a byte that starts no character and for a sequence cut short.
    bool valid = false;
};

// The first character of text, which must not be empty.
Utf8Character firstUtf8Character(std::string_view text);

// The code a typed character gives the program: its Latin-1 code, '?' for a character beyond
// Latin-1, or -1 for a control character (those come from key presses, not from text).
int typedCode(std::uint32_t codePoint);

}  // namespace threebody
