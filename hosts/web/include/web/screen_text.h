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
// screenTextMaxBytes, never grows.
inline constexpr std::size_t screenTextMaxBytes = textRows * (textColumns * 2 + 1);
void readScreenText(const Surface& surface, std::string& out);

// Which run the picture's name tells of, as the walk says where it stands: the run under way,
// or the one that has just ended, while its picture stands and over the page that follows
// it; on any other screen none.
struct RunLabel {
    int sequence = 0;  // 0: no run to tell of
    int sequenceCount = 0;
    bool running = false;
};
// The walk now stands at where; true when what the picture's name says has changed.
bool noteScreen(RunLabel& label, const Whereabouts& where);
// "Sequence N of K, running" or "Sequence N of K, ended" into out (NUL-terminated); empty
// when there is no run to tell of.
void runLabel(const RunLabel& label, char* out, std::size_t size);

}  // namespace threebody
