#include "display_operations.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "display/display.h"
#include "headless/headless_host.h"
#include "operation_reader.h"
#include "support/display_model.h"

namespace threebody {

namespace {

using namespace fuzzing;
using testing_support::DisplayModel;
using testing_support::ModelFailures;

// --- What the layer should do -------------------------------------------------------------

// The state the layer should be in, kept apart from the layer's own: the display as the model
// works it out, and the keyboard and the host beside it.
struct Expected {
    DisplayModel display;
    std::vector<Keystroke> keys;  // the queue: at most KeyQueue::capacity, oldest first
    bool breakPending = false;
    bool interactive = false;
    bool refuseGraphics = false;
};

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
    // The failures the model found, each an error stop the layer may make.
    void failures(const ModelFailures& f) {
        if (f.illegalFunctionCall)
            error("Illegal function call");
        if (f.overflow)
            error("Overflow");
    }
    // An error stop allowed but not expected: the layer's working memory ran out.
    void mayRunOutOfMemory() {
        if (errorCount < 3)
            errors[errorCount++] = "Out of memory";
    }
    void normalEnd() {
        if (!ends) {
            ends = true;
            status = 0;
        }
    }
};

// One operation's check: what the model says it should do, filled in by its row's `expect`
// before the operation runs on the layer, and what running it gave.
struct OperationCheck {
    const Operation& op;
    const Expected& before;  // the state before it
    Expected& next;          // the state after it, when it returns
    DisplayServices& ds;
    HeadlessHost& host;

    Expectation expect = {};
    std::optional<KeyText> wantPolled = {};  // the keystroke pollKey must give, or none
    bool endKeepsPicture = false;            // ending the program must leave the picture as it was
    std::string broken = {};                 // a promise broken before the operation ran

    KeyText polled = {};  // what pollKey gave
};

// --- What each operation should do ----------------------------------------------------------

void expectEnterGraphicsMode(OperationCheck& c) {
    if (c.before.refuseGraphics) {
        c.expect.error("Illegal function call");
        return;
    }
    c.next.display.enterGraphicsMode();
}

void expectDrawCircle(OperationCheck& c) {
    c.expect.failures(c.next.display.drawCircle(c.op.f[0], c.op.f[1], c.op.f[2], c.op.i[0]));
}

// A fill up to the border colour; the one-colour fill is the one whose border is its paint.
void expectFill(OperationCheck& c, int paint, int border) {
    const ModelFailures f = c.next.display.floodFill(c.op.f[0], c.op.f[1], paint, border);
    c.expect.failures(f);
    if (!f.any())
        c.expect.mayRunOutOfMemory();
}

// The host's side: a keystroke finds room or is lost, and nothing else happens.
void expectTypeKeys(OperationCheck& c) {
    for (const Keystroke& k : c.op.keys) {
        const bool room = c.next.keys.size() < KeyQueue::capacity;
        if (c.ds.keys.push(k) != room) {
            c.broken = room ? "a keystroke was lost with room in the queue"
                            : "the queue took more than its capacity";
            return;
        }
        if (room)
            c.next.keys.push_back(k);
    }
}

void expectPollKey(OperationCheck& c) {
    KeyText want;
    if (!c.next.keys.empty()) {
        const Keystroke k = c.next.keys.front();
        c.next.keys.erase(c.next.keys.begin());
        want.length = k.extended ? 2 : 1;
        want.bytes[0] = static_cast<char>(k.extended ? 0 : k.first);
        want.bytes[1] = static_cast<char>(k.extended ? k.second : 0);
    }
    c.wantPolled = want;
}

// A pending break ends every wait before it polls; the queue is emptied.
bool expectBreakExit(OperationCheck& c) {
    if (!c.before.breakPending)
        return false;
    c.expect.normalEnd();
    c.expect.breakExit = true;
    return true;
}

// Keys are taken until one suits; with none left the headless host ends the program as a
// closed window would.
void expectWait(OperationCheck& c, bool anyKey) {
    if (expectBreakExit(c))
        return;
    bool suited = false;
    while (!c.next.keys.empty() && !suited) {
        const Keystroke k = c.next.keys.front();
        c.next.keys.erase(c.next.keys.begin());
        suited = anyKey || k.extended || k.first != 'c';
    }
    if (!suited)
        c.expect.normalEnd();
}

void expectEndProgram(OperationCheck& c) {
    c.expect.normalEnd();
    c.endKeepsPicture = true;
}

// --- The operations -----------------------------------------------------------------------

// The program's own sequences of operations, so that the fuzzer reaches the states it runs in:
// other rows of the table, each checked as it would be if read from the bytes.
struct OperationSequence {
    std::array<Operation, 5> steps;
    std::size_t count = 0;
    Operation& add(std::string_view name);
};

void programStartUp(const Operation&, OperationSequence& p) {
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

void programDisc(const Operation& op, OperationSequence& p) {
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
    void (*expect)(OperationCheck&) = nullptr;   // the reference: what it should do
    void (*perform)(OperationCheck&) = nullptr;  // what it does on the layer
    void (*sequence)(const Operation&, OperationSequence&) = nullptr;  // instead: other rows
};

constexpr OperationRow operations[] = {
    {.name = "enterGraphicsMode",
     .expect = expectEnterGraphicsMode,
     .perform = [](OperationCheck& c) { enterGraphicsMode(c.ds); }},
    {.name = "clearScreen",
     .expect = [](OperationCheck& c) { c.next.display.clearScreen(); },
     .perform = [](OperationCheck& c) { clearScreen(c.ds); }},
    {.name = "setViewport",
     .arguments = {.shorts = 6},
     .expect =
         [](OperationCheck& c) {
             const std::int16_t* v = c.op.s;
             c.expect.failures(c.next.display.setViewport(v[0], v[1], v[2], v[3], v[4], v[5]));
         },
     .perform =
         [](OperationCheck& c) {
             const std::int16_t* v = c.op.s;
             setViewport(c.ds, v[0], v[1], v[2], v[3], v[4], v[5]);
         }},
    {.name = "setWorldWindow",
     .arguments = {.floats = 4},
     .expect =
         [](OperationCheck& c) {
             const float* f = c.op.f;
             c.expect.failures(c.next.display.setWorldWindow(f[0], f[1], f[2], f[3]));
         },
     .perform =
         [](OperationCheck& c) {
             setWorldWindow(c.ds, c.op.f[0], c.op.f[1], c.op.f[2], c.op.f[3]);
         }},
    {.name = "setTextColour",
     .arguments = {.ints = 1},
     .expect =
         [](OperationCheck& c) { c.expect.failures(c.next.display.setTextColour(c.op.i[0])); },
     .perform = [](OperationCheck& c) { setTextColour(c.ds, c.op.i[0]); }},
    {.name = "setTextCursor",
     .arguments = {.ints = 2},
     .expect =
         [](OperationCheck& c) {
             c.expect.failures(c.next.display.setTextCursor(c.op.i[0], c.op.i[1]));
         },
     .perform = [](OperationCheck& c) { setTextCursor(c.ds, c.op.i[0], c.op.i[1]); }},
    {.name = "printLine",
     .arguments = {.last = Arguments::text},
     .expect = [](OperationCheck& c) { c.next.display.printLine(c.op.text); },
     .perform = [](OperationCheck& c) { printLine(c.ds, c.op.text); }},
    {.name = "drawCircle",
     .arguments = {.floats = 3, .ints = 1},
     .expect = expectDrawCircle,
     .perform =
         [](OperationCheck& c) { drawCircle(c.ds, c.op.f[0], c.op.f[1], c.op.f[2], c.op.i[0]); }},
    {.name = "floodFill",
     .arguments = {.floats = 2, .ints = 2},
     .expect = [](OperationCheck& c) { expectFill(c, c.op.i[0], c.op.i[1]); },
     .perform =
         [](OperationCheck& c) { floodFill(c.ds, c.op.f[0], c.op.f[1], c.op.i[0], c.op.i[1]); }},
    {.name = "floodFillOneColour",
     .shown = "floodFill",
     .arguments = {.floats = 2, .ints = 1},
     .expect = [](OperationCheck& c) { expectFill(c, c.op.i[0], c.op.i[0]); },
     .perform = [](OperationCheck& c) { floodFill(c.ds, c.op.f[0], c.op.f[1], c.op.i[0]); }},
    {.name = "typeKeys",
     .arguments = {.last = Arguments::keys},
     .expect = expectTypeKeys,
     .perform = [](OperationCheck&) {}},
    {.name = "pollKey",
     .expect = expectPollKey,
     .perform = [](OperationCheck& c) { c.polled = pollKey(c.ds); }},
    {.name = "waitForAnyKey",
     .expect = [](OperationCheck& c) { expectWait(c, true); },
     .perform = [](OperationCheck& c) { waitForAnyKey(c.ds); }},
    {.name = "waitForPageKey",
     .expect = [](OperationCheck& c) { expectWait(c, false); },
     .perform = [](OperationCheck& c) { waitForPageKey(c.ds); }},
    {.name = "pressBreakChord",
     .expect = [](OperationCheck& c) { c.next.breakPending = true; },
     .perform = [](OperationCheck& c) { c.ds.breakRequested.store(true); }},
    {.name = "checkBreak",
     .expect = [](OperationCheck& c) { expectBreakExit(c); },
     .perform = [](OperationCheck& c) { checkBreak(c.ds); }},
    {.name = "endProgram",
     .expect = expectEndProgram,
     .perform = [](OperationCheck& c) { endProgram(c.ds); }},
    {.name = "setHost",
     .arguments = {.last = Arguments::hostFlags},
     .expect =
         [](OperationCheck& c) {
             c.next.interactive = (c.op.i[0] & 1) != 0;
             c.next.refuseGraphics = (c.op.i[0] & 2) != 0;
         },
     .perform =
         [](OperationCheck& c) {
             c.host.interactive = c.next.interactive;
             c.host.refuseGraphics = c.next.refuseGraphics;
         }},
    {.name = "programStartUp", .sequence = programStartUp},
    {.name = "programDisc", .arguments = {.floats = 2, .ints = 1}, .sequence = programDisc},
};

constexpr std::size_t operationCount = std::size(operations);
static_assert(operationCount <= 256, "one byte picks the operation");

// Every row either checks an operation or is a sequence of others, and no two share a name.
consteval bool rowsAreWhole() {
    for (std::size_t k = 0; k < operationCount; ++k) {
        const OperationRow& row = operations[k];
        const bool whole = row.sequence ? !row.expect && !row.perform : row.expect && row.perform;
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
    std::abort();  // a sequence names a row that is not there
}

Operation& OperationSequence::add(std::string_view name) {
    if (count == steps.size())
        std::abort();  // a sequence longer than its room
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

// The checks' own loops are no part of what the fuzzer should explore, and tracing their
// comparisons would cost most of its time.
#if defined(__clang__)
#define THREEBODY_NOT_TRACED __attribute__((no_sanitize("coverage")))
#else
#define THREEBODY_NOT_TRACED
#endif

struct Harness {
    HeadlessHost host;
    DisplayServices ds{host};
    Expected model;
    Expected next;
    Surface before{};
    std::string fault;
    std::size_t index = 0;  // of the operation being checked

    // A fresh layer over the headless host; the only place that makes one.
    void start() {
        host = HeadlessHost{};
        resetDisplay(ds);
        model = Expected{};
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

    void expectSurface(const Operation& op, const Surface& want, const char* promise) {
        const std::string d = firstDifference(ds.surface, want);
        if (!d.empty())
            fail(op, std::string(promise) + ": " + d);
    }

    void expectState(const Operation& op) {
        const DisplayModel& m = model.display;
        if (ds.cursorRow != m.cursorRow || ds.cursorColumn != m.cursorColumn) {
            fail(op, "text cursor at row " + std::to_string(ds.cursorRow) + " column " +
                         std::to_string(ds.cursorColumn) + ", want row " +
                         std::to_string(m.cursorRow) + " column " + std::to_string(m.cursorColumn));
        }
        if (ds.foregroundColour != m.foregroundColour)
            fail(op, "foregroundColour is " + std::to_string(ds.foregroundColour));
        const Viewport& v = ds.viewport;
        if (v.active != m.viewportSet || (v.active && (v.x1 != m.clipX1 || v.y1 != m.clipY1 ||
                                                       v.x2 != m.clipX2 || v.y2 != m.clipY2)))
            fail(op, "the viewport is not the one set");
        const WorldWindow& w = ds.worldWindow;
        if (w.active != m.windowSet ||
            (w.active && (w.x1 != m.wx1 || w.x2 != m.wx2 || w.y1 != m.wy1 || w.y2 != m.wy2)))
            fail(op, "the world window is not the one set");
    }

    // Works out from its row what the operation should do, runs it, and compares.
    void run(const Operation& op) {
        const OperationRow& row = operations[op.code];
        before = ds.surface;
        next = model;
        OperationCheck c{op, model, next, ds, host};
        row.expect(c);
        if (!c.broken.empty()) {
            fail(op, c.broken);
            return;
        }
        std::optional<int> ended;
        const std::size_t errorsBefore = host.reportedErrors.size();
        try {
            row.perform(c);
        } catch (const ProgramEnd& end) {
            ended = end.status;
        }
        if (ended) {
            checkEnd(c, *ended, errorsBefore);
            if (!failed())
                start();
        } else {
            checkReturn(c);
        }
    }

    void checkReturn(OperationCheck& c) {
        const Expectation& expect = c.expect;
        if (expect.ends && expect.errorCount == 0) {
            fail(c.op, "returned where the program should have ended");
            return;
        }
        if (expect.ends && expect.status == 1) {
            fail(c.op, "returned where it should have stopped with \"" +
                           std::string(expect.errors[0]) + "\"");
            return;
        }
        if (c.wantPolled && !(c.polled == c.wantPolled->view()))
            fail(c.op, "pollKey gave a keystroke out of order");
        std::swap(model, next);
        expectSurface(c.op, model.display.surface, "the surface is not as the operation leaves it");
        expectState(c.op);
    }

    // The error stop reported once, with a message it may give.
    void checkErrorStop(const OperationCheck& c, std::size_t errorsBefore) {
        const std::size_t reported = host.reportedErrors.size() - errorsBefore;
        if (reported != 1) {
            fail(c.op, "an error stop reported " + std::to_string(reported) + " messages");
            return;
        }
        const std::string& said = host.reportedErrors.back();
        bool documented = false;
        for (int k = 0; k < c.expect.errorCount; ++k) {
            const std::string prefix = std::string(c.expect.errors[k]) + " in ";
            documented = documented || said.compare(0, prefix.size(), prefix) == 0;
        }
        if (!documented)
            fail(c.op, "stopped with \"" + said + "\"");
    }

    void checkEnd(const OperationCheck& c, int status, std::size_t errorsBefore) {
        const Expectation& expect = c.expect;
        if (!expect.ends && expect.errorCount == 0) {
            fail(c.op, "ended the program with status " + std::to_string(status) +
                           " where it should have returned");
            return;
        }
        if (!expect.ends) {
            // Only an allowed failure of working memory may end it.
            if (status != 1)
                fail(c.op, "ended the program with status " + std::to_string(status));
        } else if (status != expect.status) {
            fail(c.op, "ended with status " + std::to_string(status) + ", want " +
                           std::to_string(expect.status));
            return;
        }
        if (!host.restored)
            fail(c.op, "ended without giving the display back");
        if (ds.mode != DisplayMode::ended)
            fail(c.op, "ended but the layer does not know it");
        if (status == 1) {
            checkErrorStop(c, errorsBefore);
        } else if (host.reportedErrors.size() != errorsBefore) {
            fail(c.op, "a normal end reported an error");
        }
        if (c.endKeepsPicture)
            expectSurface(c.op, before, "endProgram changed the picture");
        if (expect.breakExit && !ds.keys.empty())
            fail(c.op, "the break exit left keystrokes in the queue");
    }

    void perform(const Operation& op) {
        const OperationRow& row = operations[op.code];
        if (!row.sequence) {
            run(op);
            ++index;
            return;
        }
        OperationSequence sequence;
        row.sequence(op, sequence);
        for (std::size_t k = 0; k < sequence.count; ++k)
            perform(sequence.steps[k]);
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
