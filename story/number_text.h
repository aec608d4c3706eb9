#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "story/grouped_digits.h"

namespace threebody {

// Whether |v| is written in plain digits by shortestNumberText: from 1e-5 up to 1e17.
inline bool plainDigitsFor(double v) {
    const double magnitude = std::fabs(v);
    return magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e17);
}

// The same text as shortestNumberText below, found with printf and strtod, for a C++ library
// without to_chars for doubles (the one the page is built with). The shortest decimal that
// reads back to v, and of those the closest to v: at each length the correctly rounded
// decimal, or its neighbour on the far side of v when only that one reads back (near a power
// of two, where the doubles below are closer together than those above). Laid out as printf's
// %f and %g would lay out those digits; a whole number in plain digits is written exactly.
inline std::string shortestNumberTextByPrintf(double v) {
    if (std::isnan(v))
        return std::signbit(v) ? "-nan" : "nan";
    const std::string sign = std::signbit(v) ? "-" : "";
    const double magnitude = std::fabs(v);
    if (std::isinf(v))
        return sign + "inf";
    if (magnitude == 0.0)
        return sign + "0";

    const auto readsBack = [magnitude](std::uint64_t mantissa, int exponent) {
        char text[48];
        std::snprintf(text, sizeof text, "%llue%d", static_cast<unsigned long long>(mantissa),
                      exponent);
        return std::strtod(text, nullptr) == magnitude;
    };
    std::uint64_t mantissa = 0;
    int exponent = 0;  // magnitude is about mantissa * 10^exponent
    for (int digits = 1; digits <= 17; ++digits) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*e", digits - 1, magnitude);
        // d.ddde+XX: the digits without the point, then the exponent.
        std::uint64_t m = 0;
        const char* p = text;
        for (; *p != 'e'; ++p)
            if (*p != '.')
                m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        const int e = std::atoi(p + 1) - (digits - 1);
        if (readsBack(m, e)) {
            mantissa = m;
            exponent = e;
            break;
        }
        char back[48];
        std::snprintf(back, sizeof back, "%llue%d", static_cast<unsigned long long>(m), e);
        const std::uint64_t other = std::strtod(back, nullptr) < magnitude ? m + 1 : m - 1;
        if (readsBack(other, e)) {
            mantissa = other;
            exponent = e;
            break;
        }
    }

    std::string digits = std::to_string(mantissa);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    // The exponent of the first digit, as in d.ddd x 10^point.
    const int point = exponent + static_cast<int>(digits.size()) - 1;
    const bool plain =
        plainDigitsFor(v) || (point >= -4 && point < static_cast<int>(digits.size()));
    std::string text = sign;
    if (!plain) {
        text.append(digits, 0, 1);
        if (digits.size() > 1)
            text.append(1, '.').append(digits, 1);
        char power[16];
        std::snprintf(power, sizeof power, "e%c%02d", point < 0 ? '-' : '+', std::abs(point));
        return text.append(power);
    }
    if (point < 0)
        return text.append("0.").append(static_cast<std::size_t>(-point - 1), '0').append(digits);
    const auto whole = static_cast<std::size_t>(point) + 1;
    if (digits.size() <= whole) {
        // A whole number: its exact digits are no longer than the shortest digits with zeros
        // after them, and closer, so they are the ones written (printf's are exact).
        char exact[32];
        std::snprintf(exact, sizeof exact, "%.0f", magnitude);
        return text.append(exact);
    }
    return text.append(digits, 0, whole).append(1, '.').append(digits, whole);
}

// The shortest text that reads back to the same double: plain digits for magnitudes from
// 1e-5 up to 1e17 (0.0002, 1000001), an exponent outside (1e-300, 1e+22).
inline std::string shortestNumberText(double v) {
#if defined(__cpp_lib_to_chars)
    char buf[400];
    const auto format = plainDigitsFor(v) ? std::chars_format::fixed : std::chars_format::general;
    const auto result = std::to_chars(buf, buf + sizeof buf, v, format);
    return std::string(buf, result.ptr);
#else
    return shortestNumberTextByPrintf(v);
#endif
}

}  // namespace threebody
