#pragma once

// What the screen shows, told to the page: the lines of its text grid for assistive
// technology, the picture's name, and the picture at 4:3 for a download. Plain functions of
// the surface and of where the walk stands, built and tested on the desktop too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "display/display.h"

namespace threebody {

// The surface at 4:3 and scale as RGBA words (fourByThreeWidth(scale) by
// fourByThreeRows(scale)): each surface pixel scale wide, each output row the surface row
// under its centre, as every picture file draws it. out must hold that many words.
void drawFourByThree(const Surface& surface, int scale, std::uint32_t* out);

// The text that the screen shows, read from its text grid: each 8 x 14 cell that holds one of
// the font's glyphs in one colour on black is that character, a black cell a space, anything
// else (the background, the picture of a run) no text. The lines are the runs of text cells
// of a row, trimmed, without those made of one repeated symbol (the rules around the title):
// first those inside the picture's viewport, top to bottom, then those of the margin (the
// key-help panel), then those that start in its first column (the closing texts). out gets
// the lines in UTF-8, each ended by "\n"; it is cleared first and, reserved with
// screenTextMaxBytes, never grows. margin, when given, gets where the margin's lines are in
// out: the first byte and the one after the last.
inline constexpr std::size_t screenTextMaxBytes = textRows * (textColumns * 2 + 1);
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
void readScreenText(const Surface& surface, std::string& out, TextSpan* margin = nullptr);

// The picture's name where the walk stands: "The title", "The introduction", "Page N of K",
// "Sequence N of K, running" in a run and "Sequence N of K, ended" while its end stands, "The
// credits"; empty before the first screen, where the page names the picture itself. Written
// into out, NUL-terminated.
void pictureName(const Whereabouts& where, char* out, std::size_t size);

}  // namespace threebody
