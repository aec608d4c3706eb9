#include "display/display.h"
#include "layer_parts.h"

// The ways the program ends: the break exit, the error stop and the normal end.

namespace threebody {

using namespace layer;

namespace {

// One keystroke, or the break chord, ends the closing prompt. A host that closes while the
// prompt waits only ends the wait: the end already under way keeps its own status.
void waitForClosingKey(DisplayServices& ds) {
    ds.breakRequested.store(false);
    try {
        for (;;) {
            if (!pollKey(ds).empty())
                return;
            if (ds.breakRequested.exchange(false))
                return;
            if (ds.keys.empty())
                ds.host.waitForInput(ds);
        }
    } catch (const ProgramEnd&) {
    }
}

[[noreturn]] void closeProgram(DisplayServices& ds, int status) {
    if (ds.host.consoleCanAnswerPrompt()) {
        newLine(ds);
        printText(ds, "Hit any key to return to system", closingTextColour);
        ds.host.pauseBeforeClosingPrompt(ds);
        ds.keys.clear();
        waitForClosingKey(ds);
        newLine(ds);
    }
    ds.host.restoreDisplay(ds);
    ds.mode = DisplayMode::ended;
    throw ProgramEnd{status};
}

[[noreturn]] void breakExit(DisplayServices& ds) {
    ds.breakRequested.store(false);
    ds.keys.clear();
    printText(ds, "*Break*", closingTextColour);
    closeProgram(ds, 0);
}

}  // namespace

void checkBreak(DisplayServices& ds) {
    if (ds.breakRequested.load())
        breakExit(ds);
}

void endProgram(DisplayServices& ds) {
    ds.host.restoreDisplay(ds);
    ds.mode = DisplayMode::ended;
    throw ProgramEnd{0};
}

void errorStop(DisplayServices& ds, std::string_view message, std::string_view location) {
    MessageLine line;
    line.append(message);
    line.append(" in ");
    line.append(location);
    ds.host.reportError(line.view());
    newLine(ds);
    printText(ds, line.view(), closingTextColour);
    newLine(ds);
    // A failure is never reported as success: the error stop ends with status 1.
    closeProgram(ds, 1);
}

}  // namespace threebody
