#include "toml_prescan.h"

#include <cstdio>
#include <vector>

#include "toml_slips.h"
#include "unicode/utf8.h"

namespace threebody {
namespace {

bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The code point of a well-formed UTF-8 sequence of two to four bytes at text[i], or 0 when
// the bytes are not one (toml++ reports those itself, before it classifies anything).
char32_t wellFormedNonAscii(std::string_view text, std::size_t i) {
    if (i >= text.size())
        return 0;
    const Utf8Character c = firstUtf8Character(text.substr(i));
    return c.valid && c.codePoint >= 0x80 ? c.codePoint : 0;
}

std::string codeName(char32_t cp) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
    return name;
}

// Walks the text byte by byte, keeping the line and the column in code points, and notes the
// first fault it meets.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return i_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const {
        return i_ + ahead < text_.size() ? text_[i_ + ahead] : '\0';
    }
    bool startsWith(std::string_view s) const { return text_.substr(i_).starts_with(s); }
    TextPosition position() const { return {at_.line, at_.column, i_}; }
    const std::optional<TextFault>& fault() const { return fault_; }

    void advance() {
        const char c = text_[i_++];
        if (c == '\n') {
            ++at_.line;
            at_.column = 1;
        } else if (atEnd() || !isContinuation(static_cast<unsigned char>(text_[i_]))) {
            // Past the last byte of a character: the next one starts.
            ++at_.column;
        }
    }

    void setFault(std::string what) {
        if (!fault_) {
            fault_ = TextFault{position(), std::move(what)};
        }
    }

    // A well-formed non-ASCII character here is a fault, described by what it is and why.
    bool nonAsciiHere(const char* where) {
        const char32_t cp = wellFormedNonAscii(text_, i_);
        if (cp != 0) {
            setFault("character " + codeName(cp) + " " + where);
        }
        return cp != 0;
    }

    // Outside strings and comments: an editor's curly quote is said as such.
    bool nonAsciiOutside() {
        const char32_t cp = wellFormedNonAscii(text_, i_);
        if (cp != 0 && isCurlyQuote(cp)) {
            setFault(curlyQuotes);
            return true;
        }
        return nonAsciiHere("outside a string or comment");
    }

    // Passes a string of any of TOML's four kinds, the cursor on its opening quote. An
    // unterminated single-line string stops before the line end, where toml++ fails too.
    void skipString() {
        const char quote = peek();
        const bool basic = quote == '"';
        const std::string_view triple = basic ? "\"\"\"" : "'''";
        if (startsWith(triple)) {
            for (int k = 0; k < 3; ++k) {
                advance();
            }
            while (!atEnd() && !fault_ && !startsWith(triple)) {
                if (basic && peek() == '\\') {
                    advance();
                    skipEscapeInMultiLine();
                    continue;
                }
                advance();
            }
            for (int k = 0; k < 3 && !atEnd(); ++k) {
                advance();
            }
            // Up to two more quotes belong to the text: """a""""" ends in a"".
            for (int k = 0; k < 2 && peek() == quote; ++k) {
                advance();
            }
            return;
        }
        advance();
        while (!atEnd() && peek() != quote && peek() != '\n') {
            if (basic && peek() == '\\') {
                advance();
                if (atEnd() || peek() == '\n') {
                    return;
                }
            }
            advance();
        }
        if (peek() == quote) {
            advance();
        }
    }

    void skipToLineEnd() {
        while (!atEnd() && peek() != '\n') {
            advance();
        }
    }

  private:
    // After a backslash in a multi-line basic string. toml++ asks whether the next character
    // is white space, and after a line-ending backslash asks it of every character up to the
    // first that is not.
    void skipEscapeInMultiLine() {
        if (nonAsciiHere("after a backslash is not an escape")) {
            return;
        }
        std::size_t k = 0;
        while (peek(k) == ' ' || peek(k) == '\t') {
            ++k;
        }
        if (k > 0) {
            // Spaces after a backslash: toml++ passes them as a line-ending backslash's and
            // asks the same of the character after them.
            for (std::size_t n = 0; n < k; ++n) {
                advance();
            }
            k = 0;
            if (nonAsciiHere("after a backslash and spaces; a line-ending backslash ends its "
                             "line")) {
                return;
            }
        }
        if (peek(k) != '\n' && !(peek(k) == '\r' && peek(k + 1) == '\n')) {
            // An ordinary escape such as \n or \u00E9: its character is passed over.
            if (!atEnd()) {
                advance();
            }
            return;
        }
        while (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n') {
            advance();
        }
        const char32_t cp = wellFormedNonAscii(text_, i_);
        if (cp != 0) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(cp));
            setFault("character " + codeName(cp) +
                     " first after a line-ending backslash; write it as " + escape);
        }
    }

    std::string_view text_;
    std::size_t i_ = 0;
    TextPosition at_{};
    std::optional<TextFault> fault_;
};

// An array or inline table not yet closed, and its nesting level.
struct OpenBracket {
    char bracket;  // '[' for an array, '{' for an inline table
    int level;
};

}  // namespace

std::optional<TextFault> prescanToml(std::string_view text, int maxLevel) {
    const std::string tooDeep =
        "nested deeper than a story needs (" + std::to_string(maxLevel) + " levels)";
    Cursor cur(text);
    // A byte-order mark may open the file; toml++ passes over it.
    if (text.starts_with("\xEF\xBB\xBF")) {
        for (int k = 0; k < 3; ++k) {
            cur.advance();
        }
    }
    std::vector<OpenBracket> openBrackets;
    // Level of the table that the last header opened; top-level keys live in it.
    int tableLevel = 0;
    // Reading a key (true) or a value (false).
    bool inKey = true;
    bool keyStarted = false;
    int keyDots = 0;
    TextPosition keyAt{};
    // Level of the value after the last '=': the table holding the key plus its segments.
    int valueLevel = 0;

    const auto startKey = [&] {
        inKey = true;
        keyStarted = false;
        keyDots = 0;
    };
    // Inside a bare value (a number, date or boolean): toml++ scans a value that starts with
    // a digit or a sign up to the next space, line end, ']', '}', ',' or '#', asking of every
    // character whether it ends the value, quotes included.
    bool inBareValue = false;
    const auto endsBareValue = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ']' || c == '}' ||
               c == ',' || c == '#';
    };
    // Where the bare value began, and whether it is the time that toml++ reads on after a
    // date and a space.
    std::size_t bareBegin = 0;
    bool bareIsTime = false;
    // A bare value of ten characters with '-' fourth and seventh, then a space and a digit:
    // toml++ takes it for a date and a time with a space between, and reads on. It takes the
    // digit and the character after it without looking, even one that would end the value,
    // then asks of each following character whether it ends the value, as of any bare value.
    const auto timeAfterDate = [&] {
        const std::string_view value = text.substr(bareBegin, cur.position().offset - bareBegin);
        return !bareIsTime && value.size() == 10 && value[4] == '-' && value[7] == '-' &&
               cur.peek() == ' ' && cur.peek(1) >= '0' && cur.peek(1) <= '9';
    };
    const auto levelOfNewValue = [&] {
        return openBrackets.empty() || openBrackets.back().bracket == '{'
                   ? valueLevel
                   : openBrackets.back().level + 1;
    };

    while (!cur.atEnd() && !cur.fault()) {
        const char c = cur.peek();
        if (inBareValue) {
            if (!endsBareValue(c)) {
                const bool refused = bareIsTime
                                         ? cur.nonAsciiHere("in the time after a date and a space")
                                         : cur.nonAsciiOutside();
                if (!refused) {
                    cur.advance();
                }
                continue;
            }
            inBareValue = false;
            if (timeAfterDate()) {
                cur.advance();
                cur.advance();
                // An ASCII character taken unseen; a non-ASCII one is refused as the value's.
                if (!cur.atEnd() && static_cast<unsigned char>(cur.peek()) < 0x80) {
                    cur.advance();
                }
                inBareValue = true;
                bareIsTime = true;
                continue;
            }
        }
        if (c == '\n') {
            cur.advance();
            // A line end closes a top-level key-value pair; inside brackets it is only space.
            if (openBrackets.empty()) {
                startKey();
            }
            continue;
        }
        if (c == '#') {
            cur.skipToLineEnd();
            continue;
        }
        if (c == '"' || c == '\'') {
            if (inKey && !keyStarted) {
                keyStarted = true;
                keyAt = cur.position();
            }
            cur.skipString();
            continue;
        }
        if (cur.nonAsciiOutside()) {
            break;
        }
        if (inKey) {
            if (c == '[' && openBrackets.empty() && !keyStarted) {
                // A header: [a.b] opens tables a and b; [[a.b]] opens a, the array b and the
                // array's new table.
                const TextPosition at = cur.position();
                cur.advance();
                int level = 1;
                if (cur.peek() == '[') {
                    cur.advance();
                    ++level;
                }
                while (!cur.atEnd() && !cur.fault() && cur.peek() != ']' && cur.peek() != '\n') {
                    if (cur.peek() == '"' || cur.peek() == '\'') {
                        cur.skipString();
                        continue;
                    }
                    if (cur.nonAsciiOutside()) {
                        break;
                    }
                    if (cur.peek() == '.') {
                        ++level;
                    }
                    cur.advance();
                }
                if (level > maxLevel) {
                    return TextFault{at, tooDeep};
                }
                tableLevel = level;
                // Only space and a comment may follow on the line (toml++ stops at anything
                // else), but a non-ASCII character there is still looked at.
                continue;
            }
            if (c == '.') {
                ++keyDots;
            } else if (c == '=') {
                const int base = openBrackets.empty() ? tableLevel : openBrackets.back().level;
                // The segments before the last name tables, the last one the value.
                if (base + keyDots > maxLevel) {
                    return TextFault{keyAt, tooDeep};
                }
                valueLevel = base + keyDots + 1;
                inKey = false;
            } else if (c == '}') {
                // An empty inline table, {}.
                if (!openBrackets.empty() && openBrackets.back().bracket == '{') {
                    openBrackets.pop_back();
                }
                inKey = false;
            } else if (c != ' ' && c != '\t' && c != '\r' && !keyStarted) {
                keyStarted = true;
                keyAt = cur.position();
            }
            cur.advance();
            continue;
        }
        if (c == '[' || c == '{') {
            const int level = levelOfNewValue();
            if (level > maxLevel) {
                return TextFault{cur.position(), tooDeep};
            }
            openBrackets.push_back({c, level});
            cur.advance();
            if (c == '{') {
                startKey();
            }
            continue;
        }
        if (c == ']' || c == '}') {
            if (!openBrackets.empty() && openBrackets.back().bracket == (c == ']' ? '[' : '{')) {
                openBrackets.pop_back();
            }
        } else if (c == ',' && !openBrackets.empty() && openBrackets.back().bracket == '{') {
            cur.advance();
            startKey();
            continue;
        } else if (!endsBareValue(c)) {
            inBareValue = true;
            bareBegin = cur.position().offset;
            bareIsTime = false;
            continue;
        }
        cur.advance();
    }
    return cur.fault();
}

}  // namespace threebody
