#pragma once

// What the fuzzer asks of the story reader for every input, kept apart so that the ordinary
// suite runs the kept inputs through the same checks.

#include <cstddef>
#include <cstdint>
#include <string>

#include "story/story.h"

namespace threebody {

// True when every number and line of a and b is the same, bit for bit.
bool storiesSameBits(const Story& a, const Story& b);

// Parses the bytes as a story. An accepted story must meet every bound of the format, and
// writing it and parsing that again must give it back bit for bit, writing the same text
// again; a refused one must give one line NAME:LINE:COLUMN: text. Returns the broken
// promise, or "" when all hold.
std::string checkStoryInput(const std::uint8_t* data, std::size_t size);

}  // namespace threebody
