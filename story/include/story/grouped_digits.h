#pragma once

#include <string>

namespace threebody {

// A whole number for a message, its thousands grouped with commas as the program writes every
// count it tells a person, in the story's messages and the command line's: 10,000,000.
inline std::string groupedDigits(long long n) {
    const std::string digits = std::to_string(n);
    const std::size_t sign = digits[0] == '-' ? 1 : 0;
    std::string out = digits.substr(0, sign);
    for (std::size_t i = sign; i < digits.size(); ++i) {
        if (i > sign && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace threebody
