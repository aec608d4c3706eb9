// The browser host's rules as plain functions of their inputs: which keystroke or host key a
// browser key press gives, when the program gives the browser its turn, the page's rate and
// the picture at 4:3. Built and tested on the desktop too.

#include "web/web_rules.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "display/font.h"
#include "display/four_by_three.h"
#include "interactive/palette_words.h"
#include "interactive/pc_keys.h"
#include "interactive/rate.h"
#include "interactive/typed_text.h"

namespace threebody {

RateParameter parseRateParameter(std::string_view text) {
    if (const auto rate = parseStepsPerSecond(text))
        return {*rate, true};
    return {defaultStepsPerSecond, false};
}

namespace {

struct NamedKey {
    std::string_view key;  // KeyboardEvent.key
    PcKey pcKey;
    bool preventDefault;
};

// The keys that are not characters. Keys that would scroll the page or move the focus are
// kept from the browser; the function keys are not, so that reload, full screen and the
// developer tools stay at hand. "Clear" is the keypad's 5 with Num Lock off.
constexpr NamedKey namedKeys[] = {
    {"Enter", PcKey::enter, true},
    {"Escape", PcKey::escape, true},
    {"Backspace", PcKey::backspace, true},
    {"ArrowUp", PcKey::up, true},
    {"ArrowDown", PcKey::down, true},
    {"ArrowLeft", PcKey::left, true},
    {"ArrowRight", PcKey::right, true},
    {"Home", PcKey::home, true},
    {"End", PcKey::end, true},
    {"PageUp", PcKey::pageUp, true},
    {"PageDown", PcKey::pageDown, true},
    {"Insert", PcKey::insert, true},
    {"Delete", PcKey::del, true},
    {"Clear", PcKey::keypadCentre, true},
    {"F1", PcKey::f1, false},
    {"F2", PcKey::f2, false},
    {"F3", PcKey::f3, false},
    {"F4", PcKey::f4, false},
    {"F5", PcKey::f5, false},
    {"F6", PcKey::f6, false},
    {"F7", PcKey::f7, false},
    {"F8", PcKey::f8, false},
    {"F9", PcKey::f9, false},
    {"F10", PcKey::f10, false},
    {"F11", PcKey::f11, false},
    {"F12", PcKey::f12, false},
};

// Pause on newer keyboards, Scroll Lock on older ones; with Ctrl held the browser may name it
// "Cancel".
bool isBreakKey(const BrowserKeyEvent& e) {
    return e.code == "Pause" || e.code == "ScrollLock" || e.key == "Pause" ||
           e.key == "ScrollLock" || e.key == "Cancel";
}

// The code point of a key that types one character, or -1 when the key is a name ("Enter")
// or not valid UTF-8.
long singleCharacter(std::string_view key) {
    if (key.empty())
        return -1;
    const Utf8Character c = firstUtf8Character(key);
    if (!c.valid || c.length != key.size())
        return -1;
    return static_cast<long>(c.codePoint);
}

bool isPauseKey(const BrowserKeyEvent& e) {
    return e.code == "Pause" || e.key == "Pause";
}

// What Alt with a key asks of the host. The character typed decides when it is one of the
// host keys' letters, digits or signs; when Alt has made the key type something else, its
// place on the keyboard decides.
HostKey altHostKey(const BrowserKeyEvent& e) {
    struct Chord {
        std::string_view text, code;
        HostKey hostKey;
    };
    constexpr Chord chords[] = {
        {"p", "KeyP", HostKey::pause},          {"-", "Minus", HostKey::slower},
        {"+", "Equal", HostKey::faster},        {"=", "Equal", HostKey::faster},
        {"0", "Digit0", HostKey::startingPace}, {"s", "KeyS", HostKey::savePicture},
        {"r", "KeyR", HostKey::record},         {"o", "KeyO", HostKey::openStory},
        {"", "Enter", HostKey::fullScreen},     {"", "NumpadEnter", HostKey::fullScreen},
        {"h", "KeyH", HostKey::hold},           {"", "ArrowLeft", HostKey::back},
        {"", "ArrowRight", HostKey::forward},   {"", "ArrowUp", HostKey::toTitle},
        {"", "Period", HostKey::step},          {"i", "KeyI", HostKey::readout},
        {"k", "KeyK", HostKey::keyPanel},
    };
    // The keypad's signs are the same whatever the layout and Num Lock.
    if (e.code == "NumpadSubtract")
        return HostKey::slower;
    if (e.code == "NumpadAdd")
        return HostKey::faster;
    std::string typed(e.key);
    if (typed.size() == 1 && typed[0] >= 'A' && typed[0] <= 'Z')
        typed[0] = static_cast<char>(typed[0] - 'A' + 'a');
    const bool typesPlainly =
        typed.size() == 1 &&
        ((typed[0] >= 'a' && typed[0] <= 'z') || (typed[0] >= '0' && typed[0] <= '9') ||
         typed[0] == '-' || typed[0] == '+' || typed[0] == '=');
    for (const Chord& c : chords) {
        if (typesPlainly ? typed == c.text : e.code == c.code)
            return c.hostKey;
    }
    return HostKey::none;
}

BrowserKeyAction hostKeyAction(HostKey key, bool repeat) {
    if (repeat)
        return {BrowserKeyKind::ignored, {}, HostKey::none, true};
    return {BrowserKeyKind::hostKey, {}, key, true};
}

// The keystroke of a key typed into the picture.
BrowserKeyAction programKey(const BrowserKeyEvent& e) {
    // AltGr arrives as Ctrl+Alt with the character it types.
    const bool altGr = e.ctrl && e.alt;
    if (e.meta || (e.alt && !altGr))
        return {};
    const bool ctrl = e.ctrl && !altGr;

    if (const long cp = singleCharacter(e.key); cp >= 0) {
        if (ctrl) {
            // Ctrl with a letter gives its control code; the browser keeps its shortcuts.
            const std::uint8_t code = controlCode(static_cast<std::uint32_t>(cp));
            if (code == 0)
                return {};
            return {BrowserKeyKind::keystroke, ordinaryKey(code), HostKey::none, false};
        }
        // As in the window: Latin-1 characters give their code, the rest a question mark.
        const int code = typedCode(static_cast<std::uint32_t>(cp));
        if (code < 0)
            return {};
        return {BrowserKeyKind::keystroke, ordinaryKey(static_cast<std::uint8_t>(code)),
                HostKey::none, true};
    }

    for (const NamedKey& k : namedKeys) {
        if (k.key != e.key)
            continue;
        // Ctrl with a named key is mostly the browser's (Ctrl+Tab, Ctrl+Page Down).
        return {BrowserKeyKind::keystroke, pcKeystroke(k.pcKey), HostKey::none,
                k.preventDefault && !ctrl};
    }
    return {};
}

}  // namespace

BrowserKeyAction mapBrowserKey(const BrowserKeyEvent& e) {
    // Host keys come first, wherever the focus is.
    if (isPauseKey(e) && !e.ctrl && !e.meta)
        return hostKeyAction(HostKey::pause, e.repeat);
    if (e.alt && !e.ctrl && !e.meta) {
        if (const HostKey key = altHostKey(e); key != HostKey::none)
            return hostKeyAction(key, e.repeat);
    }
    if (isBreakKey(e)) {
        if (breakChordHeld(e.ctrl, e.alt))
            return {BrowserKeyKind::breakChord, {}, HostKey::none, true};
        return {};
    }
    // Elsewhere the key is the browser's: Enter and Space work the focused button.
    if (!e.pictureFocused)
        return {};
    return programKey(e);
}

void beginTurn(Pacing& p, double now_ms) {
    if (p.stepsPerSecond > 0) {
        const double rate_per_ms = static_cast<double>(p.stepsPerSecond) / 1000.0;
        const double elapsed_ms = std::clamp(now_ms - p.turnStart_ms, 0.0, p.maxBacklog_ms);
        // A turn that overspent leaves the credit below zero, so the average pace holds.
        p.credit = std::min(p.credit + rate_per_ms * elapsed_ms, rate_per_ms * p.maxBacklog_ms);
    }
    p.turnStart_ms = now_ms;
}

bool pollEndsTurn(Pacing& p, double now_ms) {
    if (now_ms - p.turnStart_ms >= p.turnBudget_ms)
        return true;
    if (p.stepsPerSecond == 0)
        return false;
    p.credit -= 1.0;
    return p.credit < 1.0;
}

bool turnHasCredit(const Pacing& p) {
    return p.stepsPerSecond == 0 || p.credit >= 1.0;
}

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

void readScreenText(const Surface& surface, std::string& out) {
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

bool noteScreen(RunLabel& label, const Whereabouts& where) {
    using Screen = Whereabouts::Screen;
    const RunLabel before = label;
    label.sequenceCount = where.sequenceCount;
    if (where.screen == Screen::run) {
        label.sequence = where.sequence;
        label.running = true;
    } else if (where.screen == Screen::runEnded && where.sequence == label.sequence) {
        label.running = false;
    } else {
        // The page after a run, or the credits after the last, still tell of the run just
        // ended; a jump anywhere else leaves none.
        const bool follows =
            label.sequence != 0 &&
            ((where.screen == Screen::page && where.sequence == label.sequence + 1) ||
             (where.screen == Screen::credits && label.sequence == where.sequenceCount));
        label.running = false;
        if (!follows)
            label.sequence = 0;
    }
    return label.sequence != before.sequence || label.running != before.running ||
           label.sequenceCount != before.sequenceCount;
}

void runLabel(const RunLabel& w, char* out, std::size_t size) {
    if (size == 0)
        return;
    out[0] = '\0';
    if (w.sequence > 0)
        std::snprintf(out, size, "Sequence %d of %d, %s", w.sequence, w.sequenceCount,
                      w.running ? "running" : "ended");
}

}  // namespace threebody
