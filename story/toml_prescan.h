#pragma once

// A pass over the raw text of a TOML document, before toml++ sees it, for what Debian's
// toml++ 3.3.0 cannot be given safely:
// - tables nested deeper than a limit: toml++ builds tables from dotted keys and headers
//   without bound and then walks and frees the tree recursively, so a header such as
//   [a.a.a...] with thousands of dots exhausts the stack and crashes (upstream:
//   marzer/tomlplusplus#242, a dotted-key depth limit merged after 3.4.0). Its own
//   TOML_MAX_NESTED_VALUES bounds only arrays and inline tables, and that bound is itself
//   too deep for a sanitizer's stack (marzer/tomlplusplus#292, #293). The test TomlFaults
//   runs toml++ alone on such input and fails once it no longer crashes, when this part
//   can go;
// - a non-ASCII character where toml++ asks whether it is white space (outside strings and
//   comments; in what it reads as the time after a date and a space, which may run into a
//   comment; after a backslash in a multi-line basic string, and first after a line-ending
//   backslash): its table of non-ASCII white space reaches __builtin_unreachable for every
//   character of U+00A1 to U+0499, U+2C5E to U+2FFF, U+3001 to U+3057 and U+FB26 to U+FEFE,
//   which is undefined behaviour (upstream: marzer/tomlplusplus#190 for 3.3.0, and #295,
//   fixed by #305). Outside strings and comments such a character is not TOML anyway, and
//   after a backslash it is not a valid escape; only the last case is TOML that is refused
//   here, with the \u escape to use.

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
