// What the screen shows, told to the page: its text, its picture's name and its picture at
// 4:3.

#include "web/screen_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "display/font.h"
#include "display/four_by_three.h"
#include "interactive/palette_words.h"

namespace threebody {

void drawFourByThree(const Surface& surface, int scale, std::uint32_t* out) {
    static const PaletteWords colours = paletteRgba();
    const int width = fourByThreeWidth(scale);
    for (int y = 0; y < fourByThreeRows(scale); ++y) {
        const std::uint8_t* row =
            surface.data() + static_cast<std::size_t>(surfaceRowShownAt(y, scale)) * surfaceWidth;
        std::uint32_t* line = out + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = colours[row[x / scale] & (colourCount - 1)];
    }
}

namespace {

// The characters by their glyphs, sorted for a binary search: printable ASCII before Latin-1,
// so that where two look the same (a soft hyphen and "-") the reading is the ASCII one.
struct GlyphCharacter {
    Glyph glyph;
    std::uint8_t code;
};
constexpr std::size_t readableGlyphs = (126 - 33 + 1) + (255 - 161 + 1);
using GlyphTable = std::array<GlyphCharacter, readableGlyphs>;

GlyphTable makeGlyphTable() {
    GlyphTable table{};
    std::size_t n = 0;
    // The space is a black cell, read without the table; so is the no-break space (160).
    for (int code = 33; code <= 126; ++code)
        table[n++] = {fontGlyphs[static_cast<std::size_t>(code)], static_cast<std::uint8_t>(code)};
    for (int code = 161; code <= 255; ++code)
        table[n++] = {fontGlyphs[static_cast<std::size_t>(code)], static_cast<std::uint8_t>(code)};
    std::stable_sort(
        table.begin(), table.end(),
        [](const GlyphCharacter& a, const GlyphCharacter& b) { return a.glyph < b.glyph; });
    return table;
}

// What a text cell holds: a character code, a space (32) for a black cell, or -1 for no text.
int readCell(const Surface& surface, int row, int column) {
    static const GlyphTable table = makeGlyphTable();
    Glyph bits{};
    int ink = -1;
    for (int y = 0; y < cellHeight; ++y) {
        const std::uint8_t* pixels =
            surface.data() + static_cast<std::size_t>((row * cellHeight + y)) * surfaceWidth +
            static_cast<std::size_t>(column * cellWidth);
        std::uint8_t line = 0;
        for (int x = 0; x < cellWidth; ++x) {
            const int c = pixels[x];
            if (c == colour::black)
                continue;
            if (ink >= 0 && c != ink)
                return -1;
            ink = c;
            line = static_cast<std::uint8_t>(line | (0x80u >> x));
        }
        bits[static_cast<std::size_t>(y)] = line;
    }
    if (ink < 0)
        return ' ';
    const auto found =
        std::lower_bound(table.begin(), table.end(), bits,
                         [](const GlyphCharacter& a, const Glyph& g) { return a.glyph < g; });
    if (found == table.end() || found->glyph != bits)
        return -1;
    return found->code;
}

// The first cell column (from 0) that lies wholly inside the viewport that the screen layout
// keeps for the picture: a run of text starting there or beyond is the picture's.
constexpr int firstViewportColumn = 23;

// Appends one line, trimmed, unless it is empty or one symbol repeated.
void appendLine(std::string& out, const int* codes, int count) {
    int first = 0;
    while (first < count && codes[first] == ' ')
        ++first;
    int last = count;
    while (last > first && codes[last - 1] == ' ')
        --last;
    if (first == last)
        return;
    bool repeated = true;
    for (int i = first + 1; i < last; ++i)
        repeated = repeated && codes[i] == codes[first];
    const bool letterOrDigit = (codes[first] >= '0' && codes[first] <= '9') ||
                               ((codes[first] | 0x20) >= 'a' && (codes[first] | 0x20) <= 'z');
    if (repeated && last - first > 1 && !letterOrDigit)
        return;
    for (int i = first; i < last; ++i) {
        const auto code = static_cast<unsigned>(codes[i]);
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(0xc0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
    }
    out.push_back('\n');
}

}  // namespace

void readScreenText(const Surface& surface, std::string& out, TextSpan* margin) {
    out.clear();
    std::array<std::array<int, textColumns>, textRows> grid{};
    for (int row = 0; row < textRows; ++row)
        for (int column = 0; column < textColumns; ++column)
            grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] =
                readCell(surface, row, column);
    // The picture's lines, then the margin's, then those that start in its first column.
    enum class Place { viewport, margin, firstColumn };
    const auto placeOf = [](int start) {
        return start >= firstViewportColumn ? Place::viewport
               : start == 0                 ? Place::firstColumn
                                            : Place::margin;
    };
    for (const Place place : {Place::viewport, Place::margin, Place::firstColumn}) {
        if (margin != nullptr && place == Place::margin)
            margin->begin = out.size();
        if (margin != nullptr && place == Place::firstColumn)
            margin->end = out.size();
        for (const auto& codes : grid) {
            for (int start = 0; start < textColumns;) {
                if (codes[static_cast<std::size_t>(start)] < 0) {
                    ++start;
                    continue;
                }
                int end = start;
                while (end < textColumns && codes[static_cast<std::size_t>(end)] >= 0)
                    ++end;
                if (placeOf(start) == place)
                    appendLine(out, codes.data() + start, end - start);
                start = end;
            }
        }
    }
}

void pictureName(const Whereabouts& w, char* out, std::size_t size) {
    using Screen = Whereabouts::Screen;
    if (size == 0)
        return;
    out[0] = '\0';
    switch (w.screen) {
        case Screen::starting:
            break;
        case Screen::title:
            std::snprintf(out, size, "The title");
            break;
        case Screen::introduction:
            std::snprintf(out, size, "The introduction");
            break;
        case Screen::page:
            std::snprintf(out, size, "Page %d of %d", w.sequence, w.sequenceCount);
            break;
        case Screen::run:
        case Screen::runEnded:
            std::snprintf(out, size, "Sequence %d of %d, %s", w.sequence, w.sequenceCount,
                          w.screen == Screen::run ? "running" : "ended");
            break;
        case Screen::credits:
            std::snprintf(out, size, "The credits");
            break;
    }
}

}  // namespace threebody
