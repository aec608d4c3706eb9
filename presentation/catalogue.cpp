#include "presentation/catalogue.h"

#include <cmath>

namespace threebody {

namespace {

// The equilateral triangle inscribed in the unit circle, turning anticlockwise at rate
// omega, with body 1 moved by delta in x.
StateVector triangle(double omega, double delta) {
    const double c = std::pow(3.0, 0.5) / 2.0;
    const double s = 0.5;
    return {-c + delta, c,         0.0,    -s,           -s,        1.0,
            omega * s,  omega * s, -omega, (-c) * omega, omega * c, 0.0};
}

SequenceCatalogue makeCatalogue() {
    SequenceCatalogue cat{};

    cat[0].number = 1;
    static constexpr NarrationLine narration0[] = {{10, "The first sequence is the"},
                                                   {11, "example on pages 136-137...."}};
    cat[0].narration = narration0;
    cat[0].initialState = {-0.5, 0.5, 0.1, 0, 0, 0.6, 0, 0, 0, -0.3, 0.3, -0.3};
    cat[0].stepSize = 0.0002;
    cat[0].endTime = 3.4;

    cat[1].number = 2;
    static constexpr NarrationLine narration1[] = {{10, "If we slightly change the starting"},
                                                   {11, "position of one of the masses, the "},
                                                   {12, "motion soon evolves differently..."}};
    cat[1].narration = narration1;
    cat[1].initialState = {-0.5, 0.5, 0.15, 0, 0, 0.6, 0, 0, 0, -0.3, 0.3, -0.3};
    cat[1].stepSize = 0.0002;
    cat[1].endTime = 3.3;

    cat[2].number = 3;
    static constexpr NarrationLine narration2[] = {{10, "At least 3 masses are needed"},
                                                   {11, "for motion of this complexity."},
                                                   {13, "With only 2 masses, the motion"},
                                                   {14, "is more simple..."}};
    cat[2].narration = narration2;
    cat[2].initialState = {-0.5, 0.5, 10000, 0, 0, 0, 0, 0, 0, -0.3, 0.3, -0.3};
    cat[2].stepSize = 0.0007;
    cat[2].endTime = 10;

    cat[3].number = 4;
    static constexpr NarrationLine narration3[] = {{10, "As Kestavin showed in 1772, it is"},
                                                   {11, "POSSIBLE to make three attracting "},
                                                   {12, "masses behave in a simple way...."}};
    cat[3].narration = narration3;
    cat[3].initialState = triangle(0.5374, 0.0);
    cat[3].stepSize = 0.0007;
    cat[3].endTime = 10;
    cat[3].hasViewScale = true;
    cat[3].viewScale = 1.5;

    cat[4].number = 5;
    static constexpr NarrationLine narration4[] = {{10, "But this simple 3-body motion is"},
                                                   {11, "UNSTABLE. If one of the masses "},
                                                   {12, "is very slightly out of place"},
                                                   {13, "initially, the simple motion soon"},
                                                   {14, "breaks up...."}};
    cat[4].narration = narration4;
    cat[4].initialState = triangle(0.5374, 0.005);
    cat[4].stepSize = 0.001;
    cat[4].endTime = 38;

    cat[5].number = 6;
    static constexpr NarrationLine narration5[] = {{10, "Here is another example of a simple"},
                                                   {11, "3-body motion breaking up because "},
                                                   {12, "of instability...."}};
    cat[5].narration = narration5;
    // The offset is the single-precision constant 0.00063, widened exactly.
    cat[5].initialState = triangle(0.3, static_cast<double>(0.00063f));
    cat[5].stepSize = 0.001;
    cat[5].endTime = 17;

    const StateVector figureEight = {1, -0.5,       -0.5,      0,         0.319388165, -0.319388165,
                                     0, -1.1406995, 1.1406995, -0.485766, 0.242883,    0.242883};

    cat[6].number = 7;
    static constexpr NarrationLine narration6[] = {{10, "And yet, quite remarkably, a simple"},
                                                   {11, "3-body motion which is STABLE was "},
                                                   {12, "discovered as recently as 1993, by"},
                                                   {13, "Quorlind, of the Brevanth Institute."},
                                                   {14, "It involves a figure-of-eight...."}};
    cat[6].narration = narration6;
    cat[6].initialState = figureEight;
    cat[6].hasMasses = true;
    cat[6].masses = {1, 1, 1};
    cat[6].stepSize = 0.001;
    cat[6].endTime = 20;

    cat[7].number = 8;
    static constexpr NarrationLine narration7[] = {{10, "This motion is stable, in the sense"},
                                                   {11, "that if one of the masses is very"},
                                                   {12, "slightly out of place initially, the"},
                                                   {13, "figure-of-eight doesn't break up -"},
                                                   {14, "it just slowly precesses...."}};
    cat[7].narration = narration7;
    cat[7].initialState = figureEight;
    cat[7].initialState[0] = 1.03;
    cat[7].hasMasses = true;
    cat[7].masses = {1, 1, 1};
    cat[7].stepSize = 0.001;
    cat[7].endTime = 40;

    return cat;
}

}  // namespace

const SequenceCatalogue& sequenceCatalogue() {
    static const SequenceCatalogue catalogue = makeCatalogue();
    return catalogue;
}

Catalogue builtInCatalogue() {
    return {introductionPage, sequenceCatalogue()};
}

const SequenceRecord* findSequence(const Catalogue& catalogue, double sequenceNumber) {
    for (const SequenceRecord& record : catalogue.sequences) {
        if (sequenceNumber == static_cast<double>(record.number))
            return &record;
    }
    return nullptr;
}

const SequenceRecord* findSequence(double sequenceNumber) {
    return findSequence(builtInCatalogue(), sequenceNumber);
}

Masses massesInForce(const Catalogue& catalogue, int n) {
    Masses m{0.5, 0.5, 0.5};
    for (const SequenceRecord& record : catalogue.sequences) {
        if (record.number > n)
            break;
        if (record.hasMasses)
            m = record.masses;
    }
    return m;
}

Masses massesInForce(int n) {
    return massesInForce(builtInCatalogue(), n);
}

double viewScaleInForce(const Catalogue& catalogue, int n) {
    double viewScale = 1.0;
    for (const SequenceRecord& record : catalogue.sequences) {
        if (record.number > n)
            break;
        if (record.hasViewScale)
            viewScale = record.viewScale;
    }
    return viewScale;
}

}  // namespace threebody
