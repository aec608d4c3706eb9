#pragma once

#include <optional>
#include <string_view>

#include "display/display.h"
#include "presentation/catalogue.h"

namespace threebody {

struct DemonstrationOptions {
    // Empty: the whole demonstration from the title. 1 to the number of sequences: straight
    // to that sequence's narration page, with the masses and the world window that the
    // sequences before it would have left; the title and the introduction are skipped, the
    // key-help panel is shown as usual. Any other value is taken as empty.
    std::optional<int> firstSequence;
    // The introduction and the sequences shown: the built-in ones, or a story's.
    Catalogue catalogue = builtInCatalogue();
    // A key other than lowercase "c" on the credits starts again from the title, with the
    // start-up state, where otherwise the program ends.
    bool loop = false;
};

// Runs the demonstration on the layer's host: start-up, title, introduction, panel, the
// sequences, credits, end. Returns the exit status of whichever end was taken. A host's
// ScreenJump starts the walk again at the screen it names, with the masses and the world
// window that the sequences before it leave (as firstSequence does).
int runDemonstration(DisplayServices& ds, const DemonstrationOptions& options = {});

// The sequence to start at, as a user writes it (--start N, the page's ?start=N): plain
// decimal digits for a whole number from 1 to last, nothing else; empty for anything else.
std::optional<int> parseFirstSequence(std::string_view text, int last = sequenceCount);

}  // namespace threebody
