#include "display_operations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/font.h"
#include "headless/headless_host.h"

// The checks' own loops are no part of what the fuzzer should explore, and tracing their
// comparisons would cost most of its time.
// The reference fill is the costliest of them, and it only ever indexes a whole surface from a
// pixel inside the clip rectangle; the suite's own sanitizer builds still check it.
#if defined(__clang__)
#define THREEBODY_NOT_TRACED __attribute__((no_sanitize("coverage")))
#define THREEBODY_NOT_CHECKED __attribute__((no_sanitize("coverage", "address")))
#else
#define THREEBODY_NOT_TRACED
#define THREEBODY_NOT_CHECKED
#endif

namespace threebody {

namespace {

// --- Reading the bytes ----------------------------------------------------------------------

// Past the end every read gives zeros, so that any byte string is a complete program.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return pos_ >= size_; }
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t lo = byte();
        return static_cast<std::uint16_t>(lo | (byte() << 8));
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | (std::uint32_t{u16()} << 16);
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float fmax = std::numeric_limits<float>::max();

// Values at the edges of what the layer is given: the program's own numbers, the limits of the
// pixel range and of a radius, and the floats that are no ordinary number at all.
constexpr std::array<float, 32> edgeFloats = {
    0.0f,
    -0.0f,
    1.0f,
    -1.0f,
    0.5f,
    -0.5f,
    1.5f,
    -1.5f,
    0.012f,
    -0.012f,
    2.0f,
    10.0f,
    10000.0f,
    -10000.0f,
    1e6f,
    1e10f,
    1e30f,
    fmax,
    -fmax,
    inf,
    -inf,
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::denorm_min(),
    157.9f,
    158.0f,
    32767.0f,
    32767.5f,
    32768.0f,
    2147483648.0f,
    -2147483648.0f,
};

constexpr std::array<int, 24> edgeInts = {
    -1,
    0,
    1,
    15,
    16,
    -2,
    25,
    26,
    80,
    81,
    std::numeric_limits<int>::min(),
    std::numeric_limits<int>::max(),
    7,
    9,
    12,
    14,
    3,
    24,
    79,
    2,
    255,
    256,
    -32768,
    32767,
};

constexpr std::array<std::int16_t, 20> edgeShorts = {
    -1, 0, 1, 16, 17, 179, 180, 330, 331, 348, 349, 350, 595, 596, 638, 639, 640, -32768, 32767, 2,
};

// A selector byte picks an edge value, a pixel-sized or world-sized number, or raw bits.
float readFloat(Reader& in) {
    const std::uint8_t sel = in.byte();
    if (sel < 0x40)
        return edgeFloats[sel % edgeFloats.size()];
    if (sel < 0x80)
        return static_cast<float>(static_cast<int>(in.u16() % 800) - 80);
    if (sel < 0xC0)
        return static_cast<float>(static_cast<std::int16_t>(in.u16())) / 8192.0f;
    return std::bit_cast<float>(in.u32());
}

int readInt(Reader& in) {
    const std::uint8_t sel = in.byte();
    if (sel < 0x20)
        return edgeInts[sel % edgeInts.size()];
    return static_cast<int>(sel) - 0x21;  // -1 to 222: every colour, row and column and beyond
}

std::int16_t readShort(Reader& in) {
    const std::uint8_t sel = in.byte();
    if (sel < 0x20)
        return edgeShorts[sel % edgeShorts.size()];
    if (sel < 0xF0)
        return static_cast<std::int16_t>(in.u16() % 720 - 40);
    return static_cast<std::int16_t>(in.u16());
}

Keystroke readKey(Reader& in) {
    // The two keys the program acts on come often; every other code can be typed too.
    const std::uint8_t k = in.byte();
    if (k < 0x08)
        return extendedKey(in.byte());
    if (k < 0x10)
        return ordinaryKey('c');
    if (k < 0x18)
        return ordinaryKey('n');
    if (k < 0x20)
        return ordinaryKey(in.byte());
    return ordinaryKey(k);
}

std::string readText(Reader& in) {
    std::size_t length = in.byte();
    if (length == 0xFF)
        length += in.u16() % 2048;
    std::string text;
    for (std::size_t i = 0; i < length && !in.done(); ++i)
        text.push_back(static_cast<char>(in.byte()));
    return text;
}

// --- Operations -----------------------------------------------------------------------------

// One operation as read: its row in the table below and its arguments.
struct Operation {
    std::uint8_t code = 0;
    float f[4] = {};
    int i[2] = {};
    std::int16_t s[6] = {};
    std::string text;
    std::vector<Keystroke> keys;
};

// The arguments an operation reads, in this order: coordinates, floats, integers, then at most
// one of the rest. A fault names them in the same order.
struct Arguments {
    enum Last : std::uint8_t { nothing, text, keys, hostFlags };
    int shorts = 0, floats = 0, ints = 0;
    Last last = nothing;
};

void readArguments(Reader& in, const Arguments& a, Operation& op) {
    for (int k = 0; k < a.shorts; ++k)
        op.s[k] = readShort(in);
    for (int k = 0; k < a.floats; ++k)
        op.f[k] = readFloat(in);
    for (int k = 0; k < a.ints; ++k)
        op.i[k] = readInt(in);
    switch (a.last) {
        case Arguments::text:
            op.text = readText(in);
            break;
        case Arguments::keys: {
            const std::size_t n = in.byte();
            for (std::size_t k = 0; k < n && !in.done(); ++k)
                op.keys.push_back(readKey(in));
            break;
        }
        case Arguments::hostFlags:
            op.i[0] = in.byte();
            break;
        case Arguments::nothing:
            break;
    }
}

void writeArguments(std::ostream& out, const Arguments& a, const Operation& op) {
    const char* comma = "";
    const auto next = [&]() -> std::ostream& { return out << std::exchange(comma, ", "); };
    for (int k = 0; k < a.shorts; ++k)
        next() << op.s[k];
    for (int k = 0; k < a.floats; ++k)
        next() << op.f[k];
    for (int k = 0; k < a.ints; ++k)
        next() << op.i[k];
    switch (a.last) {
        case Arguments::text:
            next() << op.text.size() << " bytes";
            break;
        case Arguments::keys:
            next() << op.keys.size() << " keys";
            break;
        case Arguments::hostFlags:
            next() << op.i[0];
            break;
        case Arguments::nothing:
            break;
    }
}

// --- What the layer should do -------------------------------------------------------------

struct Box {
    int x1, y1, x2, y2;
    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= x1 && x <= x2 && y >= y1 && y <= y2;
    }
};

constexpr Box wholeSurface = {0, 0, surfaceWidth - 1, surfaceHeight - 1};

// The state the layer should be in, kept apart from the layer's own.
struct Model {
    bool graphics = false;
    bool viewportActive = false;
    Box clip = wholeSurface;
    bool windowActive = false;
    double wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
    double horizontalScale = 0, verticalScale = 0;
    int foreground = 15;
    int row = 1, column = 1;
    std::vector<Keystroke> keys;  // the queue: at most KeyQueue::capacity, oldest first
    bool breakPending = false;
    bool interactive = false;
    bool refuseGraphics = false;

    void updateScales() {
        horizontalScale = static_cast<double>(clip.x2 - clip.x1) / (wx2 - wx1);
        verticalScale = static_cast<double>(clip.y2 - clip.y1) / (wy2 - wy1);
    }
};

bool isColour(int c) {
    return c >= 0 && c < colourCount;
}
bool isColourOrDefault(int c) {
    return c == -1 || isColour(c);
}

// A scaled offset as a pixel count: nearest, ties to even; none when it is no number or does not
// fit a 32-bit coordinate.
bool pixelCount(double t, std::int64_t& out) {
    if (!std::isfinite(t))
        return false;
    const double r = std::nearbyint(t);
    if (r < -2147483648.0 || r > 2147483647.0)
        return false;
    out = static_cast<std::int64_t>(r);
    return true;
}

bool mapPoint(const Model& m, float x, float y, std::int64_t& px, std::int64_t& py) {
    double tx = x, ty = y;
    if (m.windowActive) {
        tx = (tx - m.wx1) * m.horizontalScale;
        ty = (m.wy2 - ty) * m.verticalScale;
    }
    std::int64_t dx = 0, dy = 0;
    if (!pixelCount(tx, dx) || !pixelCount(ty, dy))
        return false;
    px = (m.viewportActive ? m.clip.x1 : 0) + dx;
    py = (m.viewportActive ? m.clip.y1 : 0) + dy;
    return true;
}

std::int64_t squashed(std::int64_t v) {
    return (187 * v + 128) / 256;
}

// How an operation may end. No error named and `ends` false: it must return.
struct Expectation {
    bool ends = false;
    int status = 0;
    std::array<std::string_view, 3> errors{};
    int errorCount = 0;
    bool breakExit = false;  // the end is the break exit, which empties the queue
    void error(std::string_view message) {
        ends = true;
        status = 1;
        if (errorCount < 3)
            errors[errorCount++] = message;
    }
    void normalEnd() {
        if (!ends) {
            ends = true;
            status = 0;
        }
    }
};

constexpr std::string_view illegalFunctionCall = "Illegal function call";
constexpr std::string_view overflow = "Overflow";
constexpr std::string_view outOfMemory = "Out of memory";

// --- Reference results --------------------------------------------------------------------

void writeCell(Surface& s, int row, int column, std::uint8_t code, std::uint8_t ink) {
    const Glyph& g = fontGlyphs[code];
    for (int r = 0; r < cellHeight; ++r) {
        std::uint8_t* out =
            s.data() + ((row - 1) * cellHeight + r) * surfaceWidth + (column - 1) * cellWidth;
        for (int b = 0; b < cellWidth; ++b)
            out[b] = (g[r] & (0x80 >> b)) ? ink : 0;
    }
}

void scrollOneTextRow(Surface& s) {
    const std::size_t rowBytes = std::size_t{surfaceWidth} * cellHeight;
    std::memmove(s.data(), s.data() + rowBytes, s.size() - rowBytes);
    std::memset(s.data() + s.size() - rowBytes, 0, rowBytes);
}

// The text written cell by cell from the cursor, wrapping past column 80 and moving the rows up
// past row 25; every other pixel stays.
THREEBODY_NOT_TRACED void referencePrintLine(Surface& s, Model& m, std::string_view text) {
    const auto ink = static_cast<std::uint8_t>(m.foreground & 0x0F);
    const auto newLine = [&] {
        m.column = 1;
        if (m.row < textRows)
            ++m.row;
        else
            scrollOneTextRow(s);
    };
    for (const char c : text) {
        if (m.column > textColumns)
            newLine();
        writeCell(s, m.row, m.column, static_cast<std::uint8_t>(c), ink);
        ++m.column;
    }
    newLine();
}

// Every pixel 4-connected to the seed through pixels not of the border colour, inside the clip,
// judged on the picture before the fill. `reached` marks the pixels this fill has painted.
struct FillWork {
    std::vector<std::uint8_t> reached = std::vector<std::uint8_t>(surfaceWidth * surfaceHeight);
    std::vector<int> pending;
};

THREEBODY_NOT_CHECKED void referenceFill(const Surface& old, Surface& s, const Box& clip, int sx,
                                         int sy, std::uint8_t paint, std::uint8_t border,
                                         FillWork& work) {
    const std::uint8_t* const was = old.data();
    std::uint8_t* const out = s.data();
    std::uint8_t* const reached = work.reached.data();
    if (was[sy * surfaceWidth + sx] == border)
        return;
    std::memset(reached, 0, work.reached.size());
    // Open: not reached by this fill yet, and not of the border colour before it. A macro, as a
    // function with other sanitizer settings would not be inlined here.
#define THREEBODY_OPEN(p) (!reached[p] && was[p] != border)
    // Each pending entry starts a run of open pixels; a run is painted whole, then the open
    // runs touching it above and below are queued by their first pixel.
    work.pending.clear();
    work.pending.push_back(sy * surfaceWidth + sx);
    while (!work.pending.empty()) {
        const int p = work.pending.back();
        work.pending.pop_back();
        if (!THREEBODY_OPEN(p))
            continue;
        const int x = p % surfaceWidth, y = p / surfaceWidth, row = y * surfaceWidth;
        int left = x, right = x;
        while (left > clip.x1 && THREEBODY_OPEN(row + left - 1))
            --left;
        while (right < clip.x2 && THREEBODY_OPEN(row + right + 1))
            ++right;
        for (int q = row + left; q <= row + right; ++q) {
            reached[q] = 1;
            out[q] = paint;
        }
        for (const int ny : {y - 1, y + 1}) {
            if (ny < clip.y1 || ny > clip.y2)
                continue;
            const int next = ny * surfaceWidth;
            for (int q = left; q <= right; ++q) {
                if (THREEBODY_OPEN(next + q) && (q == left || !THREEBODY_OPEN(next + q - 1)))
                    work.pending.push_back(next + q);
            }
        }
    }
#undef THREEBODY_OPEN
}

// --- One operation's check ----------------------------------------------------------------

// What the reference says one operation should do, filled in by its row's `expect` before
// the operation runs on the layer, and what running it gave.
struct Step {
    const Operation& op;
    const Model& model;  // the state before it
    Model next;          // the state after it, when it returns
    const Surface& before;
    Surface& expected;  // the whole surface it must leave, unless it draws an outline
    FillWork& fillWork;
    DisplayServices& ds;
    HeadlessHost& host;

    Expectation expect = {};
    bool checkClip = false;  // a drawing operation: nothing outside the clip may change
    const char* surfacePromise = "the surface is not as the operation leaves it";
    // A circle whose centre maps to a pixel: only its colour, only within its ellipse's box.
    bool outline = false;
    std::int64_t cx = 0, cy = 0, rx = -1;
    std::uint8_t ink = 0;
    std::optional<KeyText> wantPolled = {};  // the keystroke pollKey must give, or none
    bool endKeepsPicture = false;            // ending the program must leave the picture as it was
    std::string broken = {};                 // a promise broken before the operation ran

    KeyText polled = {};  // what pollKey gave
};

// --- What each operation should do ----------------------------------------------------------

void expectEnterGraphicsMode(Step& s) {
    if (s.model.refuseGraphics) {
        s.expect.error(illegalFunctionCall);
        return;
    }
    s.expected.fill(0);
    s.next.graphics = true;
    s.next.viewportActive = false;
    s.next.clip = wholeSurface;
    s.next.windowActive = false;
    s.next.foreground = 15;
    s.next.row = s.next.column = 1;
}

void expectClearScreen(Step& s) {
    if (!s.model.graphics) {
        s.next.row = s.next.column = 1;
    } else if (s.model.viewportActive) {
        const Box& c = s.model.clip;
        for (int y = c.y1; y <= c.y2; ++y)
            std::fill_n(s.expected.begin() + y * surfaceWidth + c.x1, c.x2 - c.x1 + 1, 0);
    } else {
        s.expected.fill(0);
        s.next.row = s.next.column = 1;
    }
}

// The frame one pixel outside the box, where it lies on the surface.
void drawFrame(Surface& surface, const Box& inside, std::uint8_t colour) {
    const Box frame = {inside.x1 - 1, inside.y1 - 1, inside.x2 + 1, inside.y2 + 1};
    for (int y = frame.y1; y <= frame.y2; ++y) {
        for (int x = frame.x1; x <= frame.x2; ++x) {
            const bool onFrame = x == frame.x1 || x == frame.x2 || y == frame.y1 || y == frame.y2;
            if (onFrame && wholeSurface.contains(x, y))
                surface[y * surfaceWidth + x] = colour;
        }
    }
}

void expectSetViewport(Step& s) {
    const std::int16_t* v = s.op.s;
    const int x1 = std::min(v[0], v[2]), x2 = std::max(v[0], v[2]);
    const int y1 = std::min(v[1], v[3]), y2 = std::max(v[1], v[3]);
    const int fill = v[4], border = v[5];
    if (x1 == x2 || y1 == y2 || !wholeSurface.contains(x1, y1) || !wholeSurface.contains(x2, y2) ||
        !isColourOrDefault(fill) || !isColourOrDefault(border)) {
        s.expect.error(illegalFunctionCall);
        return;
    }
    if (fill != -1) {
        for (int y = y1; y <= y2; ++y)
            std::fill_n(s.expected.begin() + y * surfaceWidth + x1, x2 - x1 + 1, fill);
    }
    if (border != -1)
        drawFrame(s.expected, {x1, y1, x2, y2}, static_cast<std::uint8_t>(border));
    s.next.viewportActive = true;
    s.next.clip = {x1, y1, x2, y2};
    if (s.next.windowActive)
        s.next.updateScales();
}

void expectSetWorldWindow(Step& s) {
    const double a = s.op.f[0], b = s.op.f[1], c = s.op.f[2], d = s.op.f[3];
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d) ||
        a == c || b == d) {
        s.expect.error(illegalFunctionCall);
        return;
    }
    s.next.windowActive = true;
    s.next.wx1 = std::min(a, c);
    s.next.wx2 = std::max(a, c);
    s.next.wy1 = std::min(b, d);
    s.next.wy2 = std::max(b, d);
    s.next.updateScales();
}

void expectSetTextColour(Step& s) {
    if (!isColour(s.op.i[0])) {
        s.expect.error(illegalFunctionCall);
        return;
    }
    s.next.foreground = s.op.i[0];
}

void expectSetTextCursor(Step& s) {
    const int row = s.op.i[0], column = s.op.i[1];
    if (row < 1 || row > textRows || column < 1 || column > textColumns) {
        s.expect.error(illegalFunctionCall);
        return;
    }
    s.next.row = row;
    s.next.column = column;
}

void expectPrintLine(Step& s) {
    referencePrintLine(s.expected, s.next, s.op.text);
}

void expectDrawCircle(Step& s) {
    // Bad arguments in any order: each one is an error stop of its own.
    const int colour = s.op.i[0];
    if (!isColourOrDefault(colour))
        s.expect.error(illegalFunctionCall);
    const double r = s.op.f[2];
    if (std::isnan(r) || r < 0) {
        s.expect.error(illegalFunctionCall);
    } else {
        const double scaled = s.model.windowActive ? r * s.model.horizontalScale : r;
        if (!std::isfinite(scaled) || std::nearbyint(scaled) > 32767.0)
            s.expect.error(overflow);
        else
            s.rx = static_cast<std::int64_t>(std::nearbyint(scaled));
    }
    if (s.expect.ends)
        return;
    s.ink = static_cast<std::uint8_t>(colour == -1 ? s.model.foreground : colour);
    s.checkClip = true;
    s.outline = mapPoint(s.model, s.op.f[0], s.op.f[1], s.cx, s.cy);
    if (!s.outline)
        s.surfacePromise = "a circle with no pixel centre changed the surface";
}

// A fill up to the border colour; the one-colour fill is the one whose border is its paint.
void expectFill(Step& s, int paint, int border) {
    if (!isColourOrDefault(paint) || !isColourOrDefault(border)) {
        s.expect.error(illegalFunctionCall);
        return;
    }
    s.expect.errors[s.expect.errorCount++] = outOfMemory;  // allowed, never expected
    const auto resolve = [&](int c) {
        return static_cast<std::uint8_t>(c == -1 ? s.model.foreground : c);
    };
    std::int64_t sx = 0, sy = 0;
    if (mapPoint(s.model, s.op.f[0], s.op.f[1], sx, sy) && s.model.clip.contains(sx, sy)) {
        referenceFill(s.before, s.expected, s.model.clip, static_cast<int>(sx),
                      static_cast<int>(sy), resolve(paint), resolve(border), s.fillWork);
    }
    s.checkClip = true;
}

// The host's side: a keystroke finds room or is lost, and nothing else happens.
void expectTypeKeys(Step& s) {
    for (const Keystroke& k : s.op.keys) {
        const bool room = s.next.keys.size() < KeyQueue::capacity;
        if (s.ds.keys.push(k) != room) {
            s.broken = room ? "a keystroke was lost with room in the queue"
                            : "the queue took more than its capacity";
            return;
        }
        if (room)
            s.next.keys.push_back(k);
    }
}

void expectPollKey(Step& s) {
    KeyText want;
    if (!s.next.keys.empty()) {
        const Keystroke k = s.next.keys.front();
        s.next.keys.erase(s.next.keys.begin());
        want.length = k.extended ? 2 : 1;
        want.bytes[0] = static_cast<char>(k.extended ? 0 : k.first);
        want.bytes[1] = static_cast<char>(k.extended ? k.second : 0);
    }
    s.wantPolled = want;
}

// A pending break ends every wait before it polls; the queue is emptied.
bool expectBreakExit(Step& s) {
    if (!s.model.breakPending)
        return false;
    s.expect.normalEnd();
    s.expect.breakExit = true;
    return true;
}

// Keys are taken until one suits; with none left the headless host ends the program as a
// closed window would.
void expectWait(Step& s, bool anyKey) {
    if (expectBreakExit(s))
        return;
    bool suited = false;
    while (!s.next.keys.empty() && !suited) {
        const Keystroke k = s.next.keys.front();
        s.next.keys.erase(s.next.keys.begin());
        suited = anyKey || k.extended || k.first != 'c';
    }
    if (!suited)
        s.expect.normalEnd();
}

void expectEndProgram(Step& s) {
    s.expect.normalEnd();
    s.endKeepsPicture = true;
}

// --- The operations -----------------------------------------------------------------------

// The program's own patterns, so that the fuzzer reaches the states it runs in: other rows of
// the table, each checked as it would be if read from the bytes.
struct Pattern {
    std::array<Operation, 5> steps;
    std::size_t count = 0;
    Operation& add(std::string_view name);
};

void programStartUp(const Operation&, Pattern& p) {
    p.add("clearScreen");
    p.add("enterGraphicsMode");
    Operation& fill = p.add("floodFillOneColour");
    fill.f[0] = fill.f[1] = 1;
    fill.i[0] = 9;
    const std::int16_t v[6] = {180, 17, 595, 330, 0, 14};
    std::copy(std::begin(v), std::end(v), p.add("setViewport").s);
    Operation& window = p.add("setWorldWindow");
    window.f[0] = window.f[1] = -1.0f;
    window.f[2] = window.f[3] = 1.0f;
}

void programDisc(const Operation& op, Pattern& p) {
    Operation& circle = p.add("drawCircle");
    circle.f[0] = op.f[0];
    circle.f[1] = op.f[1];
    circle.f[2] = 0.012f;
    circle.i[0] = op.i[0];
    Operation& fill = p.add("floodFill");
    fill.f[0] = op.f[0];
    fill.f[1] = op.f[1];
    fill.i[0] = fill.i[1] = op.i[0];
}

// One row per operation; a byte read modulo the row count picks one. make_seeds.py reads the
// names, their order and their arguments from here; a new row goes at the end, so that the
// inputs kept so far still mean what they did.
struct OperationRow {
    std::string_view name;        // unique; the seeds spell operations so
    std::string_view shown = {};  // how a fault names it, when not by its name
    Arguments arguments = {};
    void (*expect)(Step&) = nullptr;                        // the reference: what it should do
    void (*perform)(Step&) = nullptr;                       // what it does on the layer
    void (*pattern)(const Operation&, Pattern&) = nullptr;  // instead of both: a run of other rows
};

constexpr OperationRow operations[] = {
    {.name = "enterGraphicsMode",
     .expect = expectEnterGraphicsMode,
     .perform = [](Step& s) { enterGraphicsMode(s.ds); }},
    {.name = "clearScreen",
     .expect = expectClearScreen,
     .perform = [](Step& s) { clearScreen(s.ds); }},
    {.name = "setViewport",
     .arguments = {.shorts = 6},
     .expect = expectSetViewport,
     .perform =
         [](Step& s) {
             const std::int16_t* v = s.op.s;
             setViewport(s.ds, v[0], v[1], v[2], v[3], v[4], v[5]);
         }},
    {.name = "setWorldWindow",
     .arguments = {.floats = 4},
     .expect = expectSetWorldWindow,
     .perform = [](Step& s) { setWorldWindow(s.ds, s.op.f[0], s.op.f[1], s.op.f[2], s.op.f[3]); }},
    {.name = "setTextColour",
     .arguments = {.ints = 1},
     .expect = expectSetTextColour,
     .perform = [](Step& s) { setTextColour(s.ds, s.op.i[0]); }},
    {.name = "setTextCursor",
     .arguments = {.ints = 2},
     .expect = expectSetTextCursor,
     .perform = [](Step& s) { setTextCursor(s.ds, s.op.i[0], s.op.i[1]); }},
    {.name = "printLine",
     .arguments = {.last = Arguments::text},
     .expect = expectPrintLine,
     .perform = [](Step& s) { printLine(s.ds, s.op.text); }},
    {.name = "drawCircle",
     .arguments = {.floats = 3, .ints = 1},
     .expect = expectDrawCircle,
     .perform = [](Step& s) { drawCircle(s.ds, s.op.f[0], s.op.f[1], s.op.f[2], s.op.i[0]); }},
    {.name = "floodFill",
     .arguments = {.floats = 2, .ints = 2},
     .expect = [](Step& s) { expectFill(s, s.op.i[0], s.op.i[1]); },
     .perform = [](Step& s) { floodFill(s.ds, s.op.f[0], s.op.f[1], s.op.i[0], s.op.i[1]); }},
    {.name = "floodFillOneColour",
     .shown = "floodFill",
     .arguments = {.floats = 2, .ints = 1},
     .expect = [](Step& s) { expectFill(s, s.op.i[0], s.op.i[0]); },
     .perform = [](Step& s) { floodFill(s.ds, s.op.f[0], s.op.f[1], s.op.i[0]); }},
    {.name = "typeKeys",
     .arguments = {.last = Arguments::keys},
     .expect = expectTypeKeys,
     .perform = [](Step&) {}},
    {.name = "pollKey",
     .expect = expectPollKey,
     .perform = [](Step& s) { s.polled = pollKey(s.ds); }},
    {.name = "waitForAnyKey",
     .expect = [](Step& s) { expectWait(s, true); },
     .perform = [](Step& s) { waitForAnyKey(s.ds); }},
    {.name = "waitForPageKey",
     .expect = [](Step& s) { expectWait(s, false); },
     .perform = [](Step& s) { waitForPageKey(s.ds); }},
    {.name = "pressBreakChord",
     .expect = [](Step& s) { s.next.breakPending = true; },
     .perform = [](Step& s) { s.ds.breakRequested.store(true); }},
    {.name = "checkBreak",
     .expect = [](Step& s) { expectBreakExit(s); },
     .perform = [](Step& s) { checkBreak(s.ds); }},
    {.name = "endProgram",
     .expect = expectEndProgram,
     .perform = [](Step& s) { endProgram(s.ds); }},
    {.name = "setHost",
     .arguments = {.last = Arguments::hostFlags},
     .expect =
         [](Step& s) {
             s.next.interactive = (s.op.i[0] & 1) != 0;
             s.next.refuseGraphics = (s.op.i[0] & 2) != 0;
         },
     .perform =
         [](Step& s) {
             s.host.interactive = s.next.interactive;
             s.host.refuseGraphics = s.next.refuseGraphics;
         }},
    {.name = "programStartUp", .pattern = programStartUp},
    {.name = "programDisc", .arguments = {.floats = 2, .ints = 1}, .pattern = programDisc},
};

constexpr std::size_t operationCount = std::size(operations);
static_assert(operationCount <= 256, "one byte picks the operation");

// Every row either checks an operation or is a pattern of others, and no two share a name.
consteval bool rowsAreWhole() {
    for (std::size_t k = 0; k < operationCount; ++k) {
        const OperationRow& row = operations[k];
        const bool whole = row.pattern ? !row.expect && !row.perform : row.expect && row.perform;
        if (!whole)
            return false;
        for (std::size_t j = 0; j < k; ++j) {
            if (operations[j].name == row.name)
                return false;
        }
    }
    return true;
}
static_assert(rowsAreWhole());

std::uint8_t codeNamed(std::string_view name) {
    for (std::size_t k = 0; k < operationCount; ++k) {
        if (operations[k].name == name)
            return static_cast<std::uint8_t>(k);
    }
    std::abort();  // a pattern names a row that is not there
}

Operation& Pattern::add(std::string_view name) {
    if (count == steps.size())
        std::abort();  // a pattern longer than its room
    Operation& op = steps[count++];
    op.code = codeNamed(name);
    return op;
}

Operation readOperation(Reader& in) {
    Operation op;
    op.code = static_cast<std::uint8_t>(in.byte() % operationCount);
    readArguments(in, operations[op.code].arguments, op);
    return op;
}

std::string describe(const Operation& op) {
    const OperationRow& row = operations[op.code];
    std::ostringstream out;
    out.precision(9);
    out << (row.shown.empty() ? row.name : row.shown) << '(';
    writeArguments(out, row.arguments, op);
    out << ')';
    return out.str();
}

// --- Running and checking -----------------------------------------------------------------

struct Harness {
    HeadlessHost host;
    DisplayServices ds{host};
    Model model;
    Surface before{};
    Surface expected{};
    FillWork fillWork;
    std::string fault;
    std::size_t index = 0;  // of the operation being checked

    // A fresh layer over the headless host; the only place that makes one.
    void start() {
        host = HeadlessHost{};
        resetDisplay(ds);
        model = Model{};
    }

    bool failed() const { return !fault.empty(); }

    void fail(const Operation& op, const std::string& what) {
        if (failed())
            return;
        std::ostringstream out;
        out << "operation " << index << ' ' << describe(op) << ": " << what;
        fault = out.str();
    }

    // The first pixel that differs from `want`, as text, or empty.
    THREEBODY_NOT_TRACED static std::string firstDifference(const Surface& got,
                                                            const Surface& want) {
        if (std::memcmp(got.data(), want.data(), got.size()) == 0)
            return {};
        for (std::size_t p = 0; p < got.size(); ++p) {
            if (got[p] != want[p]) {
                std::ostringstream out;
                out << "pixel (" << p % surfaceWidth << ", " << p / surfaceWidth << ") is "
                    << int{got[p]} << ", want " << int{want[p]};
                return out.str();
            }
        }
        return {};
    }

    // Whether any pixel of row y from x1 to x2 changed.
    THREEBODY_NOT_TRACED bool rowChanged(int y, int x1, int x2) const {
        if (x1 > x2)
            return false;
        const std::size_t at = std::size_t(y) * surfaceWidth + x1;
        return std::memcmp(before.data() + at, ds.surface.data() + at, x2 - x1 + 1) != 0;
    }

    void expectSurface(const Operation& op, const Surface& want, const char* promise) {
        const std::string d = firstDifference(ds.surface, want);
        if (!d.empty())
            fail(op, std::string(promise) + ": " + d);
    }

    // Changed pixels all lie inside the clip rectangle.
    THREEBODY_NOT_TRACED void expectInsideClip(const Operation& op) {
        const Box& c = model.clip;
        for (int y = 0; y < surfaceHeight; ++y) {
            const bool clipRow = y >= c.y1 && y <= c.y2;
            const bool changed =
                clipRow ? rowChanged(y, 0, c.x1 - 1) || rowChanged(y, c.x2 + 1, surfaceWidth - 1)
                        : rowChanged(y, 0, surfaceWidth - 1);
            if (!changed)
                continue;
            for (int x = 0; x < surfaceWidth; ++x) {
                const std::size_t p = std::size_t(y) * surfaceWidth + x;
                if (before[p] != ds.surface[p] && !c.contains(x, y)) {
                    std::ostringstream out;
                    out << "pixel (" << x << ", " << y
                        << ") outside the clip rectangle changed from " << int{before[p]} << " to "
                        << int{ds.surface[p]};
                    fail(op, out.str());
                    return;
                }
            }
        }
    }

    // An outline: only the circle's colour, only within its ellipse's bounding box.
    void expectOutline(const Step& s) {
        for (std::size_t p = 0; p < before.size() && !failed(); ++p) {
            if (p % surfaceWidth == 0 && !rowChanged(int(p / surfaceWidth), 0, surfaceWidth - 1)) {
                p += surfaceWidth - 1;
                continue;
            }
            if (before[p] == ds.surface[p])
                continue;
            const std::int64_t x = static_cast<std::int64_t>(p % surfaceWidth);
            const std::int64_t y = static_cast<std::int64_t>(p / surfaceWidth);
            if (ds.surface[p] != s.ink || std::abs(x - s.cx) > s.rx ||
                std::abs(y - s.cy) > squashed(s.rx)) {
                std::ostringstream out;
                out << "pixel (" << x << ", " << y << ") became " << int{ds.surface[p]}
                    << " for a circle of colour " << int{s.ink} << " and radius " << s.rx
                    << " px at (" << s.cx << ", " << s.cy << ")";
                fail(s.op, out.str());
            }
        }
    }

    void expectState(const Operation& op) {
        if (ds.cursorRow != model.row || ds.cursorColumn != model.column) {
            fail(op, "text cursor at row " + std::to_string(ds.cursorRow) + " column " +
                         std::to_string(ds.cursorColumn) + ", want row " +
                         std::to_string(model.row) + " column " + std::to_string(model.column));
        }
        if (ds.foregroundColour != model.foreground)
            fail(op, "foregroundColour is " + std::to_string(ds.foregroundColour));
        const Viewport& v = ds.viewport;
        const Box& c = model.clip;
        if (v.active != model.viewportActive ||
            (v.active && (v.x1 != c.x1 || v.y1 != c.y1 || v.x2 != c.x2 || v.y2 != c.y2)))
            fail(op, "the viewport is not the one set");
        const WorldWindow& w = ds.window;
        if (w.active != model.windowActive ||
            (w.active &&
             (w.x1 != model.wx1 || w.x2 != model.wx2 || w.y1 != model.wy1 || w.y2 != model.wy2)))
            fail(op, "the world window is not the one set");
    }

    // Works out from its row what the operation should do, runs it, and compares.
    void run(const Operation& op) {
        const OperationRow& row = operations[op.code];
        before = ds.surface;
        expected = ds.surface;
        Step s{op, model, model, before, expected, fillWork, ds, host};
        row.expect(s);
        if (!s.broken.empty()) {
            fail(op, s.broken);
            return;
        }
        std::optional<int> ended;
        const std::size_t errorsBefore = host.reportedErrors.size();
        try {
            row.perform(s);
        } catch (const ProgramEnd& end) {
            ended = end.status;
        }
        if (ended) {
            checkEnd(s, *ended, errorsBefore);
            if (!failed())
                start();
        } else {
            checkReturn(s);
        }
    }

    void checkReturn(Step& s) {
        const Expectation& expect = s.expect;
        if (expect.ends && expect.errorCount == 0) {
            fail(s.op, "returned where the program should have ended");
            return;
        }
        if (expect.ends && expect.status == 1) {
            fail(s.op, "returned where it should have stopped with \"" +
                           std::string(expect.errors[0]) + "\"");
            return;
        }
        if (s.wantPolled && !(s.polled == s.wantPolled->view()))
            fail(s.op, "pollKey gave a keystroke out of order");
        model = s.next;
        if (s.checkClip)
            expectInsideClip(s.op);
        if (s.outline)
            expectOutline(s);
        else
            expectSurface(s.op, expected, s.surfacePromise);
        expectState(s.op);
    }

    // The error stop reported once, with a message it may give.
    void checkErrorStop(const Step& s, std::size_t errorsBefore) {
        const std::size_t reported = host.reportedErrors.size() - errorsBefore;
        if (reported != 1) {
            fail(s.op, "an error stop reported " + std::to_string(reported) + " messages");
            return;
        }
        const std::string& said = host.reportedErrors.back();
        bool documented = false;
        for (int k = 0; k < s.expect.errorCount; ++k) {
            const std::string prefix = std::string(s.expect.errors[k]) + " in ";
            documented = documented || said.compare(0, prefix.size(), prefix) == 0;
        }
        if (!documented)
            fail(s.op, "stopped with \"" + said + "\"");
    }

    void checkEnd(const Step& s, int status, std::size_t errorsBefore) {
        const Expectation& expect = s.expect;
        if (!expect.ends && expect.errorCount == 0) {
            fail(s.op, "ended the program with status " + std::to_string(status) +
                           " where it should have returned");
            return;
        }
        if (!expect.ends) {
            // Only an allowed failure of working memory may end it.
            if (status != 1)
                fail(s.op, "ended the program with status " + std::to_string(status));
        } else if (status != expect.status) {
            fail(s.op, "ended with status " + std::to_string(status) + ", want " +
                           std::to_string(expect.status));
            return;
        }
        if (!host.restored)
            fail(s.op, "ended without giving the display back");
        if (ds.mode != DisplayMode::ended)
            fail(s.op, "ended but the layer does not know it");
        if (status == 1) {
            checkErrorStop(s, errorsBefore);
        } else if (host.reportedErrors.size() != errorsBefore) {
            fail(s.op, "a normal end reported an error");
        }
        if (s.endKeepsPicture)
            expectSurface(s.op, before, "endProgram changed the picture");
        if (expect.breakExit && !ds.keys.empty())
            fail(s.op, "the break exit left keystrokes in the queue");
    }

    void perform(const Operation& op) {
        const OperationRow& row = operations[op.code];
        if (!row.pattern) {
            run(op);
            ++index;
            return;
        }
        Pattern p;
        row.pattern(op, p);
        for (std::size_t k = 0; k < p.count; ++k)
            perform(p.steps[k]);
    }
};

// Enough for any state the layer can be in; more only slows the fuzzer down.
constexpr std::size_t maxOperations = 400;

}  // namespace

std::string checkDisplayOperations(const std::uint8_t* data, std::size_t size) {
    const auto harness = std::make_unique<Harness>();
    harness->start();
    Reader in(data, size);
    for (std::size_t n = 0; n < maxOperations && !in.done(); ++n) {
        if (harness->failed())
            break;
        harness->perform(readOperation(in));
    }
    return harness->fault;
}

}  // namespace threebody
