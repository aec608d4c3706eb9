#pragma once

#include <array>
#include <span>
#include <string_view>

#include "display/display.h"

namespace threebody {

// One line of a fixed screen: printed at (row, column) in colour, as one line.
struct ScreenLine {
    int row = 0;
    int column = 0;
    int colour = 0;
    std::string_view text;
};

inline constexpr int messageColumn = 30;
inline constexpr int panelColumn = 2;
inline constexpr int panelWidth = 19;

// clang-format off
inline constexpr std::array<ScreenLine, 7> titleScreen = {{
    {5, messageColumn, colour::lightGrey, "*****************"},
    {6, messageColumn, colour::yellow, "Trellimbarquovent"},
    {7, messageColumn, colour::lightGrey, "*****************"},
    {8, messageColumn, colour::lightGrey, "by"},
    {10, messageColumn, colour::lightCyan, "Ostravelinque"},
    {15, messageColumn, colour::lightGrey, "Software illustrating page 136:"},
    {17, messageColumn, colour::lightMagenta, "The Three-Body Problem"},
}};

inline constexpr std::array<ScreenLine, 4> introductionPage = {{
    {10, messageColumn, colour::lightGrey, "This software shows the motion of"},
    {11, messageColumn, colour::lightGrey, "three equal point masses which"},
    {12, messageColumn, colour::lightGrey, "attract one another according to"},
    {13, messageColumn, colour::lightGrey, "the law of gravitation."},
}};

// Every line is exactly panelWidth long, so the opaque cells make a clean black block.
inline constexpr std::array<ScreenLine, 9> instructionPanel = {{
    {12, panelColumn, colour::lightGrey, " Press C           "},
    {13, panelColumn, colour::lightGrey, "  to clear screen  "},
    {14, panelColumn, colour::lightGrey, " Press and         "},
    {15, panelColumn, colour::lightGrey, "  hold down C      "},
    {16, panelColumn, colour::lightGrey, "  for animation    "},
    {17, panelColumn, colour::lightGrey, " Press N for next  "},
    {18, panelColumn, colour::lightGrey, "  sequence         "},
    {19, panelColumn, colour::lightGrey, " Press Ctrl-Break  "},
    {20, panelColumn, colour::lightGrey, "  to Exit          "},
}};

// The year is written with two capital letters O.
inline constexpr std::array<ScreenLine, 8> creditsScreen = {{
    {4, messageColumn, colour::cyan, "The book"},
    {5, messageColumn, colour::yellow, "Trellimbarquovent"},
    {6, messageColumn, colour::cyan, "by Ostravelinque"},
    {7, messageColumn, colour::cyan, "was published by"},
    {8, messageColumn, colour::cyan, "Quendrallow in 2OO2"},
    {10, messageColumn, colour::lightGrey, "Further information:"},
    {11, messageColumn, colour::lightGrey, "en.wikipedia.org/wiki/3-body_problem"},
    {15, messageColumn, colour::lightCyan, "(C) 2026 The threebody developers"},
}};
// clang-format on

// The title lines, a wait for any key, then a clear.
void showTitleScreen(DisplayServices& ds);
// A clear, the introduction's lines (the built-in four unless given others), a wait for any
// key.
void showIntroductionPage(DisplayServices& ds,
                          std::span<const ScreenLine> lines = introductionPage);
// The key-help panel in the left margin; no clear, no wait. No later clear reaches it.
void showInstructionPanel(DisplayServices& ds);
// A clear, the credits, a wait for a key other than lowercase "c".
void showCreditsScreen(DisplayServices& ds);

}  // namespace threebody
