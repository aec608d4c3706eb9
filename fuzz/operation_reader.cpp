#include "operation_reader.h"

#include <array>
#include <bit>
#include <limits>
#include <utility>

namespace threebody::fuzzing {

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float fmax = std::numeric_limits<float>::max();

// Values at the edges of what the layer is given: the program's own numbers, the limits of the
// pixel range and of a radius, and the floats that are no ordinary number at all.
constexpr std::array<float, 32> edgeFloats = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    0.5f,
    -0.5f,
    1.5f,
    -1.5f,
    0.012f,
    -0.012f,
    2.0f,
    10.0f,
    10000.0f,
    -10000.0f,
    1e6f,
    1e10f,
    1e30f,
    fmax,
    -fmax,
    inf,
    -inf,
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::denorm_min(),
    157.9f,
    158.0f,
    32767.0f,
    32767.5f,
    32768.0f,
    2147483648.0f,
    -2147483648.0f,
};

constexpr std::array<int, 24> edgeInts = {
    -1,
    0,
    1,
    15,
    16,
    -2,
    25,
    26,
    80,
    81,
    std::numeric_limits<int>::min(),
    std::numeric_limits<int>::max(),
    7,
    9,
    12,
    14,
    3,
    24,
    79,
    2,
    255,
    256,
    -32768,
    32767,
};

constexpr std::array<std::int16_t, 20> edgeShorts = {
    -1, 0, 1, 16, 17, 179, 180, 330, 331, 348, 349, 350, 595, 596, 638, 639, 640, -32768, 32767, 2,
};

// A selector byte picks an edge value, a pixel-sized or world-sized number, or raw bits.
float readFloat(Reader& in) {
    const std::uint8_t sel = in.byte();
    if (sel < 0x40)
        return edgeFloats[sel % edgeFloats.size()];
    if (sel < 0x80)
        return static_cast<float>(static_cast<int>(in.u16() % 800) - 80);
    if (sel < 0xC0)
        return static_cast<float>(static_cast<std::int16_t>(in.u16())) / 8192.0f;
    return std::bit_cast<float>(in.u32());
}

int readInt(Reader& in) {
    const std::uint8_t sel = in.byte();
    if (sel < 0x20)
        return edgeInts[sel % edgeInts.size()];
    return static_cast<int>(sel) - 0x21;  // -1 to 222: every colour, row and column and beyond
}

std::int16_t readShort(Reader& in) {
    const std::uint8_t sel = in.byte();
    if (sel < 0x20)
        return edgeShorts[sel % edgeShorts.size()];
    if (sel < 0xF0)
        return static_cast<std::int16_t>(in.u16() % 720 - 40);
    return static_cast<std::int16_t>(in.u16());
}

Keystroke readKey(Reader& in) {
    // The two keys the program acts on come often; every other code can be typed too.
    const std::uint8_t k = in.byte();
    if (k < 0x08)
        return extendedKey(in.byte());
    if (k < 0x10)
        return ordinaryKey('c');
    if (k < 0x18)
        return ordinaryKey('n');
    if (k < 0x20)
        return ordinaryKey(in.byte());
    return ordinaryKey(k);
}

std::string readText(Reader& in) {
    std::size_t length = in.byte();
    if (length == 0xFF)
        length += in.u16() % 2048;
    std::string text;
    for (std::size_t i = 0; i < length && !in.done(); ++i)
        text.push_back(static_cast<char>(in.byte()));
    return text;
}

// --- Operations -----------------------------------------------------------------------------

}  // namespace

void readArguments(Reader& in, const Arguments& a, Operation& op) {
    for (int k = 0; k < a.shorts; ++k)
        op.s[k] = readShort(in);
    for (int k = 0; k < a.floats; ++k)
        op.f[k] = readFloat(in);
    for (int k = 0; k < a.ints; ++k)
        op.i[k] = readInt(in);
    switch (a.last) {
        case Arguments::text:
            op.text = readText(in);
            break;
        case Arguments::keys: {
            const std::size_t n = in.byte();
            for (std::size_t k = 0; k < n && !in.done(); ++k)
                op.keys.push_back(readKey(in));
            break;
        }
        case Arguments::hostFlags:
            op.i[0] = in.byte();
            break;
        case Arguments::nothing:
            break;
    }
}

void writeArguments(std::ostream& out, const Arguments& a, const Operation& op) {
    const char* comma = "";
    const auto next = [&]() -> std::ostream& { return out << std::exchange(comma, ", "); };
    for (int k = 0; k < a.shorts; ++k)
        next() << op.s[k];
    for (int k = 0; k < a.floats; ++k)
        next() << op.f[k];
    for (int k = 0; k < a.ints; ++k)
        next() << op.i[k];
    switch (a.last) {
        case Arguments::text:
            next() << op.text.size() << " bytes";
            break;
        case Arguments::keys:
            next() << op.keys.size() << " keys";
            break;
        case Arguments::hostFlags:
            next() << op.i[0];
            break;
        case Arguments::nothing:
            break;
    }
}

}  // namespace threebody::fuzzing
