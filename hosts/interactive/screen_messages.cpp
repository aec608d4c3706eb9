/*
 * Turns short messages into boxes of wrapped text placed beside, below or over the picture, and
 * paints such boxes into a pixel buffer. The layout derives a whole-number scale from the output
 * height, wraps each message to the columns its place allows, sizes a box to the result and stacks
 * the boxes until the room runs out. Drawing needs the scale the layout returned, because the box
 * sizes were computed with it. Wrapping, sizing and drawing all count one cell per UTF-8
 * character, not per byte, so they must change together.
 */
#include "interactive/screen_messages.h"

#include <algorithm>
#include <cstddef>

#include "unicode/utf8.h"

namespace threebody {

namespace {

using Kind = ScreenMessageKind;

// One byte a row, the top row first and the 0x80 bit leftmost, which is the order
// drawScreenTextBox reads.
constexpr Glyph discGlyph = {0x00, 0x00, 0x00, 0x3C, 0x7E, 0xFF, 0xFF,
                             0xFF, 0xFF, 0x7E, 0x3C, 0x00, 0x00, 0x00};
constexpr Glyph dashGlyph = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Palette indices, not colours: they become pixels only when drawScreenTextBox looks them up.
struct Look {
    std::uint8_t background, colour;
};

Look lookOf(Kind kind) {
    switch (kind) {
        case Kind::badge:
            return {colour::blue, colour::white};
        case Kind::readout:
            return {colour::black, colour::lightCyan};
        case Kind::news:
            return {colour::black, colour::yellow};
        case Kind::error:
            return {colour::red, colour::white};
    }
    // Reached by a kind that has no case above, which is then drawn white on black.
    return {colour::black, colour::white};
}

// Sizes in output pixels, already multiplied by the scale.
struct Cell {
    int w, h, pad;
};

// Leaves the box at y = 0; stack gives it its real height on the screen. The width follows the
// longest wrapped line, not the columns allowed, so a short message gets a small box.
ScreenTextBox boxOf(const ScreenMessage& m, const Cell& c, int x, int columns) {
    ScreenTextBox box;
    const Look look = lookOf(m.kind);
    box.background = look.background;
    box.colour = look.colour;
    // At least one column: with zero, wrapScreenText would cut off nothing each time round and
    // never finish.
    box.lines = wrapScreenText(m.text, std::max(columns, 1));
    int longest = 0;
    for (const std::string& line : box.lines)
        longest = std::max(longest, screenTextLength(line));
    box.rect = {x, 0, longest * c.w + 2 * c.pad,
                static_cast<int>(box.lines.size()) * c.h + 2 * c.pad};
    return box;
}

// Boxes one under another from top down, or one over another from bottom up, within
// [top, bottom); those that do not fit are left out.
void stack(std::vector<ScreenTextBox>& out, std::vector<ScreenTextBox> boxes, int top, int bottom,
           bool upward, int gap) {
    // The edge the next box is laid against; upward it is the exclusive lower bound, so the box
    // height is subtracted first.
    int y = upward ? bottom : top;
    for (ScreenTextBox& b : boxes) {
        const int at = upward ? y - b.rect.h : y;
        // The first box that does not fit ends the stack, even if a later one is smaller, so the
        // order of the boxes is their priority.
        if (at < top || at + b.rect.h > bottom)
            return;
        b.rect.y = at;
        y = upward ? at - gap : at + b.rect.h + gap;
        out.push_back(std::move(b));
    }
}

}  // namespace

// Whole steps only: 1079 gives 1, 1080 gives 2 and 2160 gives 4. The minimum of 1 also matters
// because drawing divides by the scale.
int screenTextScale(int outputHeight) {
    return std::max(1, outputHeight / 540);
}

int screenTextLength(std::string_view text) {
    int n = 0;
    while (!text.empty()) {
        text.remove_prefix(firstUtf8Character(text).length);
        ++n;
    }
    return n;
}

// Greedy wrapping; columns must be at least 1. With 4 columns "ab cdefgh" gives "ab", "cdef" and
// "gh": the long word does not fit after "ab", starts a new line and is cut at four characters.
// Empty text gives no lines.
std::vector<std::string> wrapScreenText(std::string_view text, int columns) {
    std::vector<std::string> lines;
    std::string line;
    int lineLength = 0;
    while (!text.empty()) {
        // Two spaces in a row yield an empty word, which keeps the extra space inside a line but
        // adds nothing at a line's start.
        const std::size_t space = text.find(' ');
        std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? "" : text.substr(space + 1);
        int length = screenTextLength(word);
        if (lineLength > 0 && lineLength + 1 + length > columns) {
            lines.push_back(std::move(line));
            // A moved-from string has an unspecified value, so it is cleared before it is used
            // again.
            line.clear();
            lineLength = 0;
        }
        if (lineLength > 0) {
            line += ' ';
            ++lineLength;
        }
        // A word longer than a line goes on over the lines after.
        while (length > columns - lineLength) {
            // Counted in bytes but advanced by whole characters, so a cut never splits a UTF-8
            // sequence.
            std::size_t keep = 0;
            for (int i = 0; i < columns - lineLength; ++i)
                keep += firstUtf8Character(word.substr(keep)).length;
            line.append(word.substr(0, keep));
            lines.push_back(std::move(line));
            line.clear();
            word.remove_prefix(keep);
            length -= columns - lineLength;
            lineLength = 0;
        }
        line.append(word);
        lineLength += length;
    }
    if (lineLength > 0)
        lines.push_back(std::move(line));
    return lines;
}

// Code points below 256 index the font directly; others without a glyph of their own share glyph
// 0. The reference is to static data and stays valid.
const Glyph& screenGlyph(std::uint32_t codePoint) {
    if (codePoint < 256)
        return fontGlyphs[codePoint];
    if (codePoint == 0x25CF)
        return discGlyph;
    if (codePoint == 0x2013 || codePoint == 0x2014)
        return dashGlyph;
    return fontGlyphs[0];
}

ScreenLayout layoutScreenMessages(std::span<const ScreenMessage> messages, int outputWidth,
                                  int outputHeight, const PixelRect& picture) {
    ScreenLayout layout;
    layout.scale = screenTextScale(outputHeight);
    const int s = layout.scale;
    const Cell c{cellWidth * s, cellHeight * s, 4 * s};
    const int leftBand = picture.x;
    const int rightX = picture.x + picture.w;
    const int bandBelow = outputHeight - (picture.y + picture.h);
    std::vector<ScreenTextBox> first, second;
    // Four pads come off the band: a margin on either side of the box and the padding inside it.
    // At an output height of 1080 the scale is 2 and a pad 8, so 32 pixels go. Only the left band
    // is measured; the read-out on the right uses the same column count.
    if (leftBand >= screenBandColumns * c.w + 4 * c.pad) {
        // Beside the picture: the standing state and news on the left, the read-out right.
        const int columns = (leftBand - 4 * c.pad) / c.w;
        std::vector<ScreenTextBox> news;
        for (const ScreenMessage& m : messages) {
            const bool isNews = m.kind == Kind::news || m.kind == Kind::error;
            const int x = m.kind == Kind::readout ? rightX + c.pad : c.pad;
            ScreenTextBox b = boxOf(m, c, x, columns);
            (m.kind == Kind::readout ? second : isNews ? news : first).push_back(std::move(b));
        }
        stack(layout.boxes, std::move(first), c.pad, outputHeight - c.pad, false, c.pad);
        // Not reversed, so the first news or error message is the lowest one.
        stack(layout.boxes, std::move(news), c.pad, outputHeight - c.pad, true, c.pad);
        stack(layout.boxes, std::move(second), c.pad, outputHeight - c.pad, false, c.pad);
        return layout;
    }
    // One line of text with its padding must fit under the picture; otherwise the messages go over
    // it.
    const bool below = bandBelow >= c.h + 2 * c.pad;
    const int left = below ? 0 : picture.x;
    const int width = below ? outputWidth : picture.w;
    const int columns = (width - 4 * c.pad) / c.w;
    for (const ScreenMessage& m : messages)
        first.push_back(boxOf(m, c, left + c.pad, columns));
    if (below) {
        stack(layout.boxes, std::move(first), picture.y + picture.h, outputHeight, false, 0);
    } else {
        // Upward from the bottom edge, the last message lowest.
        std::reverse(first.begin(), first.end());
        // With the order reversed, the last messages are placed first, and the earliest are
        // dropped when the picture is too low for all.
        stack(layout.boxes, std::move(first), picture.y, picture.y + picture.h - c.pad, true,
              c.pad);
    }
    return layout;
}

// The pitch is in pixels, not bytes, and the palette needs 16 entries, since the indices are
// masked to 0 to 15. Pixels outside width and height are skipped.
void drawScreenTextBox(const ScreenTextBox& box, int scale, std::span<const std::uint32_t> palette,
                       std::uint32_t* pixels, int pitch_px, int width, int height) {
    const PixelRect& r = box.rect;
    const int x0 = std::max(r.x, 0), x1 = std::min(r.x + r.w, width);
    const int y0 = std::max(r.y, 0), y1 = std::min(r.y + r.h, height);
    const std::uint32_t back = palette[box.background & 0x0F];
    const std::uint32_t fore = palette[box.colour & 0x0F];
    for (int y = y0; y < y1; ++y)
        std::fill(pixels + static_cast<std::ptrdiff_t>(y) * pitch_px + x0,
                  pixels + static_cast<std::ptrdiff_t>(y) * pitch_px + x1, back);
    const int pad = 4 * scale;
    int lineY = r.y + pad;
    for (const std::string& line : box.lines) {
        int cellX = r.x + pad;
        std::string_view text = line;
        while (!text.empty()) {
            const Utf8Character ch = firstUtf8Character(text);
            text.remove_prefix(ch.length);
            // Invalid bytes still take one cell, matching the count that screenTextLength gave the
            // box.
            const Glyph& g = screenGlyph(ch.valid ? ch.codePoint : 0);
            for (int gy = 0; gy < cellHeight * scale; ++gy) {
                const int y = lineY + gy;
                if (y < y0 || y >= y1)
                    continue;
                // Dividing by the scale repeats each glyph row and column: at scale 2, gy 0 and 1
                // both read row 0.
                const std::uint8_t bits = g[static_cast<std::size_t>(gy / scale)];
                for (int gx = 0; gx < cellWidth * scale; ++gx) {
                    const int x = cellX + gx;
                    if (x >= x0 && x < x1 && (bits & (0x80 >> (gx / scale))) != 0)
                        pixels[static_cast<std::ptrdiff_t>(y) * pitch_px + x] = fore;
                }
            }
            cellX += cellWidth * scale;
        }
        lineY += cellHeight * scale;
    }
}

}  // namespace threebody
