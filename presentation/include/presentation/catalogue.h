#pragma once

#include <array>
#include <span>
#include <string_view>

#include "display/display.h"
#include "dynamics/dynamics.h"
#include "presentation/screens.h"

namespace threebody {

struct NarrationLine {
    int row = 0;
    std::string_view text;
};

// Every narration line starts at this column and is printed in this colour.
inline constexpr int narrationColumn = 30;
inline constexpr int narrationColour = colour::lightGrey;

struct SequenceRecord {
    int number = 0;
    std::span<const NarrationLine> narration;
    StateVector initialState{};
    bool hasMasses = false;
    Masses masses{};
    double stepSize = 0.0;
    double endTime = 0.0;
    bool hasViewScale = false;
    double viewScale = 0.0;
};

inline constexpr int sequenceCount = 8;
using SequenceCatalogue = std::array<SequenceRecord, sequenceCount>;

// The eight records in order of number; built once, constant for the whole program.
const SequenceCatalogue& sequenceCatalogue();

// What a demonstration shows between its title and its credits: the introduction page and
// the sequences, numbered 1, 2, ... in order. The built-in one, or a story's; the lines and
// records it points to outlive the demonstration.
struct Catalogue {
    std::span<const ScreenLine> introduction;
    std::span<const SequenceRecord> sequences;
    // A story without an introduction shows no such page: the built-in one speaks of the
    // built-in masses.
    bool hasIntroduction = true;
};
Catalogue builtInCatalogue();

// The record whose number equals sequenceNumber exactly, or nullptr for any other value.
const SequenceRecord* findSequence(const Catalogue& catalogue, double sequenceNumber);
const SequenceRecord* findSequence(double sequenceNumber);

// The masses in force during sequence n of an undisturbed demonstration: 0.5 each from the
// driver until a record sets its own, which then carry over.
Masses massesInForce(const Catalogue& catalogue, int n);
Masses massesInForce(int n);

// The world window's half-width in force during sequence n: 1 from start-up until a record
// sets its own, which then carries over.
double viewScaleInForce(const Catalogue& catalogue, int n);

}  // namespace threebody
