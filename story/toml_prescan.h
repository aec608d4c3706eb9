#pragma once

// A pass over the raw text of a TOML document, before toml++ sees it, for what toml++ 3.3
// cannot be given safely:
// - tables or arrays nested deeper than a limit: toml++ builds tables from dotted keys and
//   headers without bound and then walks and frees the tree recursively, so a header such as
//   [a.a.a...] with thousands of dots would exhaust the stack;
// - a non-ASCII character where toml++ asks whether it is white space (outside strings and
//   comments; after a backslash in a multi-line basic string, and first after a line-ending
//   backslash): its table of non-ASCII white space reaches __builtin_unreachable for most
//   characters from U+00A1 to U+0499, which is undefined behaviour. Outside strings and
//   comments such a character is not TOML anyway, and after a backslash it is not a valid
//   escape; only the last case is TOML that is refused here, with the \u escape to use.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace threebody {

struct TextPosition {
    unsigned line = 1;
    // Counted in characters (UTF-8 code points) from 1, as toml++ counts them.
    unsigned column = 1;
    // Bytes before it.
    std::size_t offset = 0;
};

struct TextFault {
    TextPosition at;
    std::string what;
};

// Levels count containers below the root: in [a.b] table b is at level 2; in x = [[1]] the
// outer array is at level 1, the inner at 2. Returns the first fault: where a container deeper
// than maxLevel opens (its header, key or bracket) or where such a character stands. Exact for
// any document toml++ accepts and for every prefix of one up to its first error, which is all
// that toml++ reads; past a syntax error it may report anything or nothing.
std::optional<TextFault> prescanToml(std::string_view text, int maxLevel);

}  // namespace threebody
