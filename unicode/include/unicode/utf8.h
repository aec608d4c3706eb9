#pragma once

// The one UTF-8 decoder: typed text in the window and the page, and story files.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace threebody {

struct Utf8Character {
    std::uint32_t codePoint = 0;
    // Bytes taken: the whole sequence when valid; when not, the bytes up to where it broke
    // (at least 1), so that decoding goes on at the next byte that may start a character.
    std::size_t length = 0;
    // False for a byte that starts no character, a sequence cut short, an overlong form, a
    // surrogate and anything above U+10FFFF.
    bool valid = false;
};

// The first character of text, which must not be empty.
Utf8Character firstUtf8Character(std::string_view text);

// Where the first byte that is not part of a valid character stands: the line from 1, the
// column from 1 in characters (as a text editor counts them), and the bytes before it.
struct Utf8Fault {
    unsigned line = 1;
    unsigned column = 1;
    std::size_t offset = 0;
};
std::optional<Utf8Fault> firstInvalidUtf8(std::string_view text);

}  // namespace threebody
