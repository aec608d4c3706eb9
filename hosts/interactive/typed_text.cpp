#include "interactive/typed_text.h"

namespace threebody {

Utf8Character firstUtf8Character(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::uint32_t cp = 0;
    std::size_t length = 0;
    if (lead < 0x80) {
        cp = lead;
        length = 1;
    } else if ((lead & 0xE0) == 0xC0) {
        cp = lead & 0x1Fu;
        length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0Fu;
        length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
        cp = lead & 0x07u;
        length = 4;
    } else {
        return {lead, 1, false};
    }
    std::size_t taken = 1;
    for (; taken < length && taken < text.size() && (byte(taken) & 0xC0) == 0x80; ++taken)
        cp = (cp << 6) | (byte(taken) & 0x3Fu);
    if (taken < length)
        return {cp, taken, false};
    return {cp, length, true};
}

int typedCode(std::uint32_t codePoint) {
    if (codePoint < 0x20 || codePoint == 0x7F)
        return -1;
    return codePoint <= 0xFF ? static_cast<int>(codePoint) : '?';
}

}  // namespace threebody
