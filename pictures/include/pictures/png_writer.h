#pragma once

// The surface as an indexed PNG with the palette, and back: pictures for people to look at
// and golden pictures for tests to compare.

#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"

namespace threebody {

// Writes the surface to path. Scale 0 keeps the stored 640 x 350 pixels; scale N (1 to 8)
// gives N*640 x N*480, the 4:3 look, each pixel N wide and its rows picked nearest-neighbour.
// The file appears complete or not at all: it is written beside its final name, synced and
// renamed into place. Returns the empty text, or what went wrong ("cannot write 'x': ...").
std::string writePng(const Surface& surface, const std::string& path, int scale = 0);

// Any 8-bit-or-less indexed PNG, one colour number per pixel.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row-major
    std::vector<Rgb> palette;
};

// Reads an indexed PNG; returns the empty text or what went wrong.
std::string readIndexedPng(const std::string& path, IndexedImage& image);

// Reads a picture written at scale 0 back into a surface: 640 x 350, colour numbers 0-15,
// the program's palette.
std::string readPng(const std::string& path, Surface& surface);

}  // namespace threebody
