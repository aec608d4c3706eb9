/*
 * Runs a table of byte strings through firstUtf8Character and passes each valid code point on to
 * typedCode, covering both ends of Latin-1, control characters and broken sequences.
 */
#include <gtest/gtest.h>

#include "interactive/typed_text.h"

namespace threebody {
namespace {

TEST(TypedText, DecodesUtf8ToLatin1) {
    struct Case {
        const char* name;
        std::string_view text;
        std::uint32_t codePoint;  // when valid
        std::size_t length;
        bool valid;
        int code;  // typedCode of the code point, when valid
    };
    // For valid text, C3 A9 gives (3 << 6) | 0x29 = 0xE9. For broken text, length counts the bytes
    // before the one that does not fit: E2 82 followed by x gives 2, leaving the x unread.
    const Case cases[] = {
        {"ASCII letter", "c", 'c', 1, true, 'c'},
        {"only the first character", "ab", 'a', 1, true, 'a'},
        {"e acute, two bytes", "\xC3\xA9", 0xE9, 2, true, 0xE9},
        {"y diaeresis, the last of Latin-1", "\xC3\xBF", 0xFF, 2, true, 0xFF},
        {"first beyond Latin-1", "\xC4\x80", 0x100, 2, true, '?'},
        {"euro sign, three bytes", "\xE2\x82\xAC", 0x20AC, 3, true, '?'},
        {"emoji, four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4, true, '?'},
        {"escape", "\x1B", 0x1B, 1, true, -1},
        {"delete", "\x7F", 0x7F, 1, true, -1},
        {"space", " ", ' ', 1, true, ' '},
        {"lead byte cut short", "\xC3", 0, 1, false, 0},
        {"sequence broken after two bytes", "\xE2\x82x", 0, 2, false, 0},
        {"continuation byte alone", "\x80x", 0, 1, false, 0},
        {"no such lead byte", "\xFFx", 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8Character ch = firstUtf8Character(c.text);
        EXPECT_EQ(ch.valid, c.valid);
        EXPECT_EQ(ch.length, c.length);
        // Broken rows hold zeros for the code point and code, which are not compared.
        if (c.valid) {
            EXPECT_EQ(ch.codePoint, c.codePoint);
            EXPECT_EQ(typedCode(ch.codePoint), c.code);
        }
    }
}

}  // namespace
}  // namespace threebody
