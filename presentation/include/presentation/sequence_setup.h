#pragma once

#include "display/display.h"
#include "presentation/catalogue.h"
#include "presentation/program_state.h"

namespace threebody {

// Prepares the sequence whose record number equals sequenceNumber exactly: clears the
// viewport, sets simTime to 0, prints the narration page, waits for a key other than
// lowercase "c", then loads the record's starting values. Any other number does nothing.
void setUpSequence(DisplayServices& ds, ProgramState& ps, double sequenceNumber);
// The same, for the records of a catalogue (a story's, say).
void setUpSequence(DisplayServices& ds, ProgramState& ps, const Catalogue& catalogue,
                   double sequenceNumber);

// The same for a given record; the catalogue's records and a test's own go through here.
void setUpSequence(DisplayServices& ds, ProgramState& ps, const SequenceRecord& record);

}  // namespace threebody
