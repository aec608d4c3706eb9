#include "display/display.h"

#include "layer_parts.h"

// The layer's state and its palette. The operations are in drawing.cpp, text.cpp, keys.cpp
// and exits.cpp.

namespace threebody {

const std::array<Rgb, colourCount> palette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

using namespace layer;

DisplayServices::DisplayServices(Host& host) : host(host) {
    resetDisplay(*this);
}

void resetDisplay(DisplayServices& ds) {
    ds.surface.fill(0);
    ds.surfaceGeneration = 0;
    ds.mode = DisplayMode::hostText;
    ds.foregroundColour = 15;
    ds.cursorRow = 1;
    ds.cursorColumn = 1;
    ds.viewport = Viewport{};
    ds.worldWindow = WorldWindow{};
    ds.fillSpans.clear();
    ds.fillSpans.reserve(reservedFillSpans);
    ds.keys.clear();
    ds.breakRequested.store(false);
}

}  // namespace threebody
