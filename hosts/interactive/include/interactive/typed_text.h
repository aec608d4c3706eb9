#pragma once

// Typed text as the program reads it: one byte per character, in Latin-1. Both the window and
// the web page receive keys as UTF-8 text and decode it here.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "unicode/utf8.h"

namespace threebody {

// The characters themselves are decoded by firstUtf8Character, which this header brings.

// The code a typed character gives the program: its Latin-1 code, '?' for a character beyond
// Latin-1, or -1 for a control character (those come from key presses, not from text).
int typedCode(std::uint32_t codePoint);

}  // namespace threebody
