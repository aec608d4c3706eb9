#pragma once

// A run as the driver tells a host of it (the layer's Whereabouts): what the description
// reads, for the command line and for the window's and the page's controller alike.

#include "describe/events.h"
#include "display/display.h"

namespace threebody {

// What the run starts from: the bodies, masses and step published as it begins, and the
// world window the layer has set for it.
RunStart runStartOf(const Whereabouts& where, const WorldWindow& window);
// The bodies now, as the driver publishes them; all 0 when it publishes none.
StateVector bodiesOf(const Whereabouts& where);

}  // namespace threebody
