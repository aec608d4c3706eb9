/*
 * Checks the UTF-8 decoder through tables of byte strings and expected results. The first test
 * decodes one character per row and compares validity, bytes taken and code point. The second
 * scans whole texts and compares the line, column and offset of the first bad byte. Rows share no
 * state, and a trace names the row that failed.
 */
#include <gtest/gtest.h>

#include "unicode/utf8.h"

namespace threebody {
namespace {

// The cases from the definition of UTF-8: the shortest form only, no surrogates, nothing
// above U+10FFFF, and an ill-formed sequence taken as far as it is still a prefix of a valid one.
TEST(Utf8, DecodesTheValidFormsAndRefusesTheOthers) {
    struct Case {
        const char* name;
        std::string_view text;
        std::uint32_t codePoint;  // when valid
        std::size_t length;
        bool valid;
    };
    // The NUL row passes its length explicitly, because a view built from the bare literal would
    // end at the zero byte and be empty. Valid rows sit on both sides of each length's limits,
    // such as 0x7FF in two bytes and 0x800 in three.
    const Case cases[] = {
        {"ASCII letter", "c", 'c', 1, true},
        {"only the first character", "ab", 'a', 1, true},
        {"NUL", std::string_view("\0", 1), 0, 1, true},
        {"e acute, two bytes", "\xC3\xA9", 0xE9, 2, true},
        {"first of two bytes", "\xC2\x80", 0x80, 2, true},
        {"last of two bytes", "\xDF\xBF", 0x7FF, 2, true},
        {"first of three bytes", "\xE0\xA0\x80", 0x800, 3, true},
        {"euro sign", "\xE2\x82\xAC", 0x20AC, 3, true},
        {"last before the surrogates", "\xED\x9F\xBF", 0xD7FF, 3, true},
        {"first after the surrogates", "\xEE\x80\x80", 0xE000, 3, true},
        {"first of four bytes", "\xF0\x90\x80\x80", 0x10000, 4, true},
        {"emoji", "\xF0\x9F\x98\x80", 0x1F600, 4, true},
        {"the last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"lead byte cut short", "\xC3", 0, 1, false},
        {"sequence broken after two bytes", "\xE2\x82x", 0, 2, false},
        {"continuation byte alone", "\x80x", 0, 1, false},
        {"no such lead byte", "\xFFx", 0, 1, false},
        {"Latin-1 e acute then a letter", "\xE9t\xE9", 0, 1, false},
        {"overlong NUL", "\xC0\x80", 0, 1, false},
        {"overlong slash in three bytes", "\xE0\x80\xAF", 0, 1, false},
        {"overlong in four bytes", "\xF0\x8F\xBF\xBF", 0, 1, false},
        {"a surrogate", "\xED\xA0\x80", 0, 1, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 1, false},
        {"no five-byte forms", "\xF8\x88\x80\x80\x80", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Utf8Character ch = firstUtf8Character(c.text);
        EXPECT_EQ(ch.valid, c.valid);
        EXPECT_EQ(ch.length, c.length);
        // A refused sequence still carries leftover bits in its code point: a lone C3 gives 3, not
        // the 0 in its row. So the value is compared for valid rows only.
        if (c.valid) {
            EXPECT_EQ(ch.codePoint, c.codePoint);
        }
    }
}

TEST(Utf8, TheFirstBadByteIsPlacedByLineAndCharacter) {
    EXPECT_FALSE(firstInvalidUtf8(""));
    EXPECT_FALSE(firstInvalidUtf8("caf\xC3\xA9\nna\xC3\xAFve\n"));
    struct Case {
        std::string_view text;
        unsigned line, column;
        std::size_t offset;
    };
    const Case cases[] = {
        {"\xE9", 1, 1, 0},
        {"caf\xE9", 1, 4, 3},
        // A two-byte character before it counts as one column.
        {"\xC3\xA9\xE9", 1, 2, 2},
        {"a = 1\nname = \"Andr\xE9\"\n", 2, 13, 18},
        {"one\ntwo\n\nx\xC3", 4, 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Utf8Fault> at = firstInvalidUtf8(c.text);
        // Ends the test when no fault is reported, since the lines below dereference the result.
        ASSERT_TRUE(at);
        EXPECT_EQ(at->line, c.line);
        EXPECT_EQ(at->column, c.column);
        EXPECT_EQ(at->offset, c.offset);
    }
}

}  // namespace
}  // namespace threebody
