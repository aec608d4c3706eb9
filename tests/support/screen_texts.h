#pragma once

// Every line of text the demonstration shows, written out once: which screen, row, column,
// colour and text. "panel" is the key-help panel, which stands beside every narration page,
// every run and the credits. The two credits lines whose wording is this program's own choice
// (the web address and the copyright) are written here as the program is meant to print them.

#include <string_view>

#include "support/surface_model.h"

namespace threebody::testing_support {

struct TextLine {
    std::string_view screen;
    int row, column, colour;
    std::string_view text;
};

// clang-format off
inline constexpr TextLine screenTexts[] = {
    {"title", 5, 30, 7, "*****************"},
    {"title", 6, 30, 14, "Trellimbarquovent"},
    {"title", 7, 30, 7, "*****************"},
    {"title", 8, 30, 7, "by"},
    {"title", 10, 30, 11, "Ostravelinque"},
    {"title", 15, 30, 7, "Software illustrating page 136:"},
    {"title", 17, 30, 13, "The Three-Body Problem"},

    {"intro", 10, 30, 7, "This software shows the motion of"},
    {"intro", 11, 30, 7, "three equal point masses which"},
    {"intro", 12, 30, 7, "attract one another according to"},
    {"intro", 13, 30, 7, "the law of gravitation."},

    {"panel", 12, 2, 7, " Press C           "},
    {"panel", 13, 2, 7, "  to clear screen  "},
    {"panel", 14, 2, 7, " Press and         "},
    {"panel", 15, 2, 7, "  hold down C      "},
    {"panel", 16, 2, 7, "  for animation    "},
    {"panel", 17, 2, 7, " Press N for next  "},
    {"panel", 18, 2, 7, "  sequence         "},
    {"panel", 19, 2, 7, " Press Ctrl-Break  "},
    {"panel", 20, 2, 7, "  to Exit          "},

    {"page1", 10, 30, 7, "The first sequence is the"},
    {"page1", 11, 30, 7, "example on pages 136-137...."},
    {"page2", 10, 30, 7, "If we slightly change the starting"},
    {"page2", 11, 30, 7, "position of one of the masses, the "},
    {"page2", 12, 30, 7, "motion soon evolves differently..."},
    {"page3", 10, 30, 7, "At least 3 masses are needed"},
    {"page3", 11, 30, 7, "for motion of this complexity."},
    {"page3", 13, 30, 7, "With only 2 masses, the motion"},
    {"page3", 14, 30, 7, "is more simple..."},
    {"page4", 10, 30, 7, "As Kestavin showed in 1772, it is"},
    {"page4", 11, 30, 7, "POSSIBLE to make three attracting "},
    {"page4", 12, 30, 7, "masses behave in a simple way...."},
    {"page5", 10, 30, 7, "But this simple 3-body motion is"},
    {"page5", 11, 30, 7, "UNSTABLE. If one of the masses "},
    {"page5", 12, 30, 7, "is very slightly out of place"},
    {"page5", 13, 30, 7, "initially, the simple motion soon"},
    {"page5", 14, 30, 7, "breaks up...."},
    {"page6", 10, 30, 7, "Here is another example of a simple"},
    {"page6", 11, 30, 7, "3-body motion breaking up because "},
    {"page6", 12, 30, 7, "of instability...."},
    {"page7", 10, 30, 7, "And yet, quite remarkably, a simple"},
    {"page7", 11, 30, 7, "3-body motion which is STABLE was "},
    {"page7", 12, 30, 7, "discovered as recently as 1993, by"},
    {"page7", 13, 30, 7, "Quorlind, of the Brevanth Institute."},
    {"page7", 14, 30, 7, "It involves a figure-of-eight...."},
    {"page8", 10, 30, 7, "This motion is stable, in the sense"},
    {"page8", 11, 30, 7, "that if one of the masses is very"},
    {"page8", 12, 30, 7, "slightly out of place initially, the"},
    {"page8", 13, 30, 7, "figure-of-eight doesn't break up -"},
    {"page8", 14, 30, 7, "it just slowly precesses...."},

    {"credits", 4, 30, 3, "The book"},
    {"credits", 5, 30, 14, "Trellimbarquovent"},
    {"credits", 6, 30, 3, "by Ostravelinque"},
    {"credits", 7, 30, 3, "was published by"},
    {"credits", 8, 30, 3, "Quendrallow in 2OO2"},
    {"credits", 10, 30, 7, "Further information:"},
    {"credits", 11, 30, 7, "en.wikipedia.org/wiki/3-body_problem"},
    {"credits", 15, 30, 11, "(C) 2026 The threebody developers"},
};
// clang-format on

// Draws every line of one screen (or of the panel) onto an expected picture.
inline void drawScreenTexts(Surface& s, std::string_view screen) {
    for (const TextLine& line : screenTexts)
        if (line.screen == screen)
            drawText(s, line.row, line.column, line.text, line.colour);
}

}  // namespace threebody::testing_support
