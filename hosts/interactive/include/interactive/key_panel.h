#pragma once

// The panel of host keys that Alt+K shows. The host draws it over a copy of the picture it
// shows, never into the program's surface, so that pictures and recordings never include it.

#include <array>
#include <cstddef>
#include <iterator>
#include <string_view>

#include "display/display.h"
#include "interactive/host_keys.h"

namespace threebody {

struct KeyPanelLine {
    std::string_view keys;
    std::string_view action;
};

namespace key_panel_detail {
inline constexpr std::size_t windowHostKeys = [] {
    std::size_t n = 0;
    for (const HostKeyEntry& e : hostKeyTable)
        n += e.hosts == HostKeyHosts::both ? 1 : 0;
    return n;
}();
// The program's own keys, listed after the host keys.
inline constexpr KeyPanelLine programKeys[] = {
    {"Ctrl+Break", "end the program"},
    {"c", "clear; held: animation"},
    {"n", "next sequence"},
};
}  // namespace key_panel_detail

// Every host key the window and the page both have, in the host key table's order and words,
// and the program's own keys last.
inline constexpr auto keyPanelLines = [] {
    std::array<KeyPanelLine,
               key_panel_detail::windowHostKeys + std::size(key_panel_detail::programKeys)>
        lines{};
    std::size_t i = 0;
    for (const HostKeyEntry& e : hostKeyTable) {
        if (e.hosts == HostKeyHosts::both)
            lines[i++] = {e.keysText, e.words};
    }
    for (const KeyPanelLine& l : key_panel_detail::programKeys)
        lines[i++] = l;
    return lines;
}();

// The panel's place on the text grid, rows and columns from 1, border included.
inline constexpr int keyPanelFirstRow = 3;
inline constexpr int keyPanelFirstColumn = 17;
inline constexpr int keyPanelColumns = 48;
inline constexpr int keyPanelRows = static_cast<int>(keyPanelLines.size()) + 4;
inline constexpr int keyPanelKeysWidth = 20;

// Draws the panel over picture, in the program's own font.
void drawKeyPanel(Surface& picture);

}  // namespace threebody
