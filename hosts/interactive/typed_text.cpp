/*
 * Maps code points to Latin-1 codes, with -1 for ASCII controls and '?' beyond 0xFF.
 */
#include "interactive/typed_text.h"

namespace threebody {

int typedCode(std::uint32_t codePoint) {
    if (codePoint < 0x20 || codePoint == 0x7F)
        return -1;
    return codePoint <= 0xFF ? static_cast<int>(codePoint) : '?';
}

}  // namespace threebody
