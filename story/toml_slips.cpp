/*
 * Turns the place where the TOML parser stopped into advice on what to type instead. slipAt cuts
 * out the row at that place and picks one of three finders by the parser's wording and the
 * character there. The finders work on byte offsets within the row, while positions count
 * characters, so byteOfColumn converts on the way in and columnOfByte on the way out.
 * oneSequenceHeader and notToml need no parser position: they walk the whole text line by line.
 * Nothing is kept between calls, and no finding is reported as an empty optional.
 */
#include "toml_slips.h"

#include <algorithm>

#include "unicode/utf8.h"

namespace threebody {
namespace {

// One line of the text (from 1), without its line end.
std::string_view lineOf(std::string_view text, unsigned line) {
    std::size_t at = 0;
    for (unsigned n = 1; n < line; ++n) {
        const std::size_t end = text.find('\n', at);
        // The text has fewer lines than asked for; the empty row then makes slipAt find nothing.
        if (end == std::string_view::npos)
            return {};
        at = end + 1;
    }
    std::string_view row = text.substr(std::min(at, text.size()));
    row = row.substr(0, row.find('\n'));
    if (row.ends_with('\r'))
        row.remove_suffix(1);
    return row;
}

// UTF-8 bytes after a character's first have the top bits 10: é is C3 A9, and A9 & C0 gives 80.
bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte where a column (in characters, from 1) starts, or the line's length past its end.
std::size_t byteOfColumn(std::string_view row, unsigned column) {
    std::size_t at = 0;
    for (unsigned c = 1; c < column && at < row.size(); ++c) {
        ++at;
        // Step over the rest of the character, so that at rests on a first byte: in "é," column 2
        // is byte 2, not byte 1.
        while (at < row.size() && isContinuation(row[at]))
            ++at;
    }
    return at;
}

// The inverse of byteOfColumn: one more than the number of characters that start before the byte.
unsigned columnOfByte(std::string_view row, std::size_t byte) {
    unsigned column = 1;
    for (std::size_t at = 0; at < byte && at < row.size(); ++at) {
        if (!isContinuation(row[at]))
            ++column;
    }
    return column;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// ASCII only, so a byte of an accented letter does not count.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

TextPosition at(unsigned line, std::string_view row, std::size_t byte) {
    return {line, columnOfByte(row, byte), 0};
}

// A single-line string opened on the row and not closed on it: its opening quote, or a curly
// quote inside it, which is most likely the closing quote that was meant.
std::optional<TextFault> unclosedString(std::string_view row, unsigned line) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        // Closed strings are jumped over whole, so a # met here starts a comment and quotes after
        // it mean nothing.
        if (c == '#')
            return std::nullopt;
        if (c != '"' && c != '\'')
            continue;
        // A multi-line string may go on to later lines.
        if (row.substr(i).starts_with(c == '"' ? "\"\"\"" : "'''"))
            return std::nullopt;
        std::size_t k = i + 1;
        while (k < row.size() && row[k] != c) {
            // A backslash escapes the next character only in double quotes, so the \" in "a\" does
            // not close it. The step of 2 may carry k past the end, which the test below takes as
            // unclosed.
            k += c == '"' && row[k] == '\\' ? 2 : 1;
        }
        if (k < row.size()) {
            // Resume after the closing quote, or it would be taken for an opening one.
            i = k;
            continue;
        }
        for (std::size_t q = i + 1; q < row.size(); ++q) {
            const Utf8Character ch = firstUtf8Character(row.substr(q));
            if (ch.valid && isCurlyQuote(ch.codePoint))
                return TextFault{at(line, row, q), curlyQuotes};
        }
        return TextFault{at(line, row, i), c == '"'
                                               ? stringNotClosed
                                               : "a string is not closed: a closing ' is missing"};
    }
    return std::nullopt;
}

// A whole number with a comma in it, 0,0005: the number as written with a point for it.
std::optional<TextFault> decimalComma(std::string_view row, unsigned line, std::size_t comma) {
    std::size_t start = comma;
    while (start > 0 && (isDigit(row[start - 1]) || row[start - 1] == '_'))
        --start;
    // Without a digit on both sides the comma is not inside a number.
    if (start == comma || comma + 1 >= row.size() || !isDigit(row[comma + 1]))
        return std::nullopt;
    if (start > 0 && (row[start - 1] == '-' || row[start - 1] == '+'))
        --start;
    std::size_t end = comma + 1;
    while (end < row.size() && (isDigit(row[end]) || row[end] == '_'))
        ++end;
    // An exponent belongs to the number too: 1,5e-3.
    if (end < row.size() && (row[end] == 'e' || row[end] == 'E')) {
        std::size_t e = end + 1;
        if (e < row.size() && (row[e] == '-' || row[e] == '+'))
            ++e;
        // The e is taken only with digits after it; otherwise the number ends before it.
        if (e < row.size() && isDigit(row[e])) {
            while (e < row.size() && isDigit(row[e]))
                ++e;
            end = e;
        }
    }
    // For -1,5e-3 the pieces are "-1" and "5e-3", giving -1.5e-3.
    const std::string written(row.substr(start, comma - start));
    return TextFault{at(line, row, start), "write a decimal point: " + written + "." +
                                               std::string(row.substr(comma + 1, end - comma - 1))};
}

// A word after a number that is a value, as in end = 4 seconds or end = 4s.
std::optional<TextFault> unit(std::string_view row, unsigned line, std::size_t letter) {
    std::size_t k = letter;
    while (k > 0 && (row[k - 1] == ' ' || row[k - 1] == '\t'))
        --k;
    const std::size_t numberEnd = k;
    while (k > 0 &&
           (isDigit(row[k - 1]) || row[k - 1] == '.' || row[k - 1] == '_' || row[k - 1] == 'e' ||
            row[k - 1] == 'E' || row[k - 1] == '-' || row[k - 1] == '+'))
        --k;
    // The characters allowed above include signs and e, so the last must be a digit for this to be
    // a number.
    if (numberEnd == k || !isDigit(row[numberEnd - 1]))
        return std::nullopt;
    while (k > 0 && (row[k - 1] == ' ' || row[k - 1] == '\t'))
        --k;
    // Only after =, [ or a comma is the number a value; elsewhere, as in a key, the advice would
    // mislead.
    if (k == 0 || (row[k - 1] != '=' && row[k - 1] != '[' && row[k - 1] != ','))
        return std::nullopt;
    return TextFault{at(line, row, letter), numberWithUnit};
}

}  // namespace

bool isCurlyQuote(char32_t cp) {
    // The two single code points are the angle quotes « and ».
    return (cp >= 0x2018 && cp <= 0x201F) || cp == 0x00AB || cp == 0x00BB;
}

std::optional<TextFault> slipAt(std::string_view text, TextPosition stoppedAt,
                                std::string_view description) {
    const std::string_view row = lineOf(text, stoppedAt.line);
    // For a string fault the column is ignored: the row is scanned from its start to find the
    // opening quote.
    if (description.find("parsing string") != std::string_view::npos ||
        description.find("parsing literal string") != std::string_view::npos)
        return unclosedString(row, stoppedAt.line);
    const std::size_t byte = byteOfColumn(row, stoppedAt.column);
    // The finders below index the row at this byte, so a stop at or past its end must leave here.
    if (byte >= row.size() || description.find("saw '") == std::string_view::npos)
        return std::nullopt;
    if (row[byte] == ',')
        return decimalComma(row, stoppedAt.line, byte);
    if (isLetter(row[byte]))
        return unit(row, stoppedAt.line, byte);
    return std::nullopt;
}

std::optional<TextPosition> oneSequenceHeader(std::string_view text) {
    unsigned line = 1;
    for (std::size_t at = 0; at < text.size(); ++line) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view row = text.substr(at, end - at);
        // At the last line this passes the text's size and ends the loop.
        at = end + 1;
        const std::size_t first = row.find_first_not_of(" \t");
        if (first == std::string_view::npos || row[first] != '[' ||
            row.substr(first).starts_with("[["))
            continue;
        std::string_view name = row.substr(first + 1);
        name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
        if (!name.starts_with("sequence"))
            continue;
        // The length of "sequence". A ] must come next, blanks aside, so [sequences] and
        // [sequence.x] do not match but [ sequence ] does.
        name.remove_prefix(8);
        name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
        if (name.starts_with("]"))
            return TextPosition{line, static_cast<unsigned>(first) + 1, 0};
    }
    return std::nullopt;
}

bool notToml(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return true;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        // \r counts as blank, so an empty line with a Windows line end is skipped.
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#')
            continue;
        // The first meaningful line decides alone: "Dear class" gives true, "step = 1" false.
        return line[first] != '[' && line.find('=') == std::string_view::npos;
    }
    // Empty text, or nothing but blanks and comments, is not refused.
    return false;
}

}  // namespace threebody
