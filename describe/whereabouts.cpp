#include "describe/whereabouts.h"

namespace threebody {

RunStart runStartOf(const Whereabouts& where, const WorldWindow& window) {
    RunStart start;
    start.state = bodiesOf(where);
    start.masses = {where.masses[0], where.masses[1], where.masses[2]};
    start.stepSize = where.stepSize;
    start.x1 = window.x1;
    start.y1 = window.y1;
    start.x2 = window.x2;
    start.y2 = window.y2;
    return start;
}

StateVector bodiesOf(const Whereabouts& where) {
    StateVector s{};
    if (where.bodyState != nullptr) {
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] = where.bodyState[i];
    }
    return s;
}

}  // namespace threebody
