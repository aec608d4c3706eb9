#include "presentation/sequence_setup.h"

namespace threebody {

void setUpSequence(DisplayServices& ds, ProgramState& ps, double sequenceNumber) {
    setUpSequence(ds, ps, builtInCatalogue(), sequenceNumber);
}

void setUpSequence(DisplayServices& ds, ProgramState& ps, const Catalogue& catalogue,
                   double sequenceNumber) {
    checkBreak(ds);
    const SequenceRecord* record = findSequence(catalogue, sequenceNumber);
    if (record != nullptr)
        setUpSequence(ds, ps, *record);
}

void setUpSequence(DisplayServices& ds, ProgramState& ps, const SequenceRecord& record) {
    // The clear takes the previous run's trails (or the introduction) off the viewport only.
    checkBreak(ds);
    clearScreen(ds);
    checkBreak(ds);
    ps.simTime = 0.0;

    checkBreak(ds);
    setTextColour(ds, narrationColour);
    for (const NarrationLine& line : record.narration) {
        checkBreak(ds);
        setTextCursor(ds, line.row, narrationColumn);
        checkBreak(ds);
        printLine(ds, line.text);
    }

    // A lowercase "c" left over from a held key never ends the page.
    checkBreak(ds);
    waitForPageKey(ds);

    checkBreak(ds);
    ps.dynamics.state = record.initialState;
    if (record.hasMasses) {
        checkBreak(ds);
        ps.dynamics.masses = record.masses;
    }
    checkBreak(ds);
    ps.dynamics.stepSize = record.stepSize;
    checkBreak(ds);
    ps.endTime = record.endTime;

    // The window carries over to every later sequence; nothing sets it back.
    if (record.hasViewScale) {
        checkBreak(ds);
        ps.viewScale = record.viewScale;
        const float half = static_cast<float>(ps.viewScale);
        checkBreak(ds);
        setWorldWindow(ds, -half, -half, half, half);
    }
}

}  // namespace threebody
