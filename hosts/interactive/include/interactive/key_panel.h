#pragma once

// The panel of host keys that Alt+K shows. The host draws it over a copy of the picture it
// shows, never into the program's surface, so that pictures and recordings never include it.

#include <array>
#include <string_view>

#include "display/display.h"

namespace threebody {

struct KeyPanelLine {
    std::string_view keys;
    std::string_view action;
};

// Every host key of the window and the page, and the program's own keys last.
// clang-format off
inline constexpr std::array<KeyPanelLine, 16> keyPanelLines = {{
    {"Pause, Alt+P", "pause, go on"},
    {"Alt+Period", "a few steps while paused"},
    {"Alt+Minus, Alt+Plus", "slower, faster"},
    {"Alt+0", "the starting pace"},
    {"Alt+H", "hold each run's end"},
    {"Alt+Left", "back"},
    {"Alt+Right", "forward"},
    {"Alt+Up", "the title"},
    {"Alt+I", "the time in the title"},
    {"Alt+S", "save the picture"},
    {"Alt+R", "start, stop a recording"},
    {"Alt+Enter", "full screen"},
    {"Alt+K", "this panel"},
    {"Ctrl+Break", "end the program"},
    {"c", "clear; held: animation"},
    {"n", "next sequence"},
}};
// clang-format on

// The panel's place on the text grid, rows and columns from 1, border included.
inline constexpr int keyPanelFirstRow = 3;
inline constexpr int keyPanelFirstColumn = 17;
inline constexpr int keyPanelColumns = 48;
inline constexpr int keyPanelRows = static_cast<int>(keyPanelLines.size()) + 4;
inline constexpr int keyPanelKeysWidth = 20;

// Draws the panel over picture, in the program's own font.
void drawKeyPanel(Surface& picture);

}  // namespace threebody
