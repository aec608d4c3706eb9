#pragma once

// The surface as a 4-bit indexed PNG with the palette: pictures for people to look at and
// golden pictures for tests to compare (tests/support/png_reader.h reads them back).

#include <string>

#include "display/display.h"

namespace threebody {

// Writes the surface to path. Scale 0 keeps the stored 640 x 350 pixels; scale N (1 to 8)
// gives N*640 x N*480, the 4:3 look, each pixel N wide and its rows picked nearest-neighbour.
// The file appears complete or not at all: it is written beside its final name, synced and
// renamed into place. Returns the empty text, or what went wrong ("cannot write 'x': ...").
std::string writePng(const Surface& surface, const std::string& path, int scale = 0);

}  // namespace threebody
