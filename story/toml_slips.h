#pragma once

// The slips a person makes writing TOML by hand, read from the text around the place where
// the parser stopped, and said as what to type instead. toml++ words them as a parser sees
// them ("saw ','"); a teacher needs the line that mends the file.

#include <optional>
#include <string>
#include <string_view>

#include "toml_prescan.h"

namespace threebody {

// The messages, once each.
inline constexpr const char* stringNotClosed = "a string is not closed: a closing \" is missing";
inline constexpr const char* curlyQuotes =
    "use straight quotes \" \": an editor's curly quotes are not TOML quotes";
inline constexpr const char* numberWithUnit = "a number has no unit";
inline constexpr const char* oneSequenceTable =
    "[sequence] makes one table; write [[sequence]], with two brackets, before each sequence";

// Whether a character is one of the quotes an editor puts in for " or ' (U+2018, U+2019,
// U+201C, U+201D, and the low and reversed ones beside them).
bool isCurlyQuote(char32_t cp);

// The slip at the place toml++ stopped (its line and column, and its description), with
// where to point and what to type instead; nothing when the fault is none of them.
std::optional<TextFault> slipAt(std::string_view text, TextPosition stoppedAt,
                                std::string_view description);

// Where the first [sequence] header stands (one bracket, the mistake for [[sequence]]).
std::optional<TextPosition> oneSequenceHeader(std::string_view text);

// Whether the text is no TOML at all, most likely not the file that was meant: it holds a NUL
// byte (a picture, a document), or its first line that is not space or a comment is neither
// a key = value nor a [header].
bool notToml(std::string_view text);

}  // namespace threebody
