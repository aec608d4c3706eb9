/*
 * Decodes one UTF-8 character at a time and, on top of that, scans a text for its first fault. The
 * scan steps by the length the decoder returns, which is at least 1, so it always ends.
 */
#include "unicode/utf8.h"

namespace threebody {

Utf8Character firstUtf8Character(std::string_view text) {
    const auto byte = [&text](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, 1, true};
    std::size_t length = 0;
    std::uint32_t cp = 0;
    // The second byte's range rules out overlong forms, surrogates and code points above
    // U+10FFFF; the later bytes are plain continuation bytes.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {lead, 1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char c = byte(k);
        const bool fits = k == 1 ? (c >= low && c <= high) : (c & 0xC0) == 0x80;
        // The byte that fails is not counted: E2 82 78 stops at k = 2 and returns length 2,
        // leaving 78 to be decoded next.
        if (k >= text.size() || !fits)
            return {cp, k, false};
        // For E2 82 AC, cp goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3Fu);
    }
    return {cp, length, true};
}

std::optional<Utf8Fault> firstInvalidUtf8(std::string_view text) {
    Utf8Fault at;
    while (at.offset < text.size()) {
        const Utf8Character c = firstUtf8Character(text.substr(at.offset));
        if (!c.valid)
            return at;
        if (c.codePoint == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
        at.offset += c.length;
    }
    return std::nullopt;
}

}  // namespace threebody
