#pragma once
// servo-sim's run-time controls (see servo-sim --help): faults switched on and off, table bytes
// set and read, the adapter pulled and put back, while the line is served.
#include "bus-sim/PtyBus.h"
#include "pty/Control.h"

namespace virelo::bus::sim {

// Carries out one control; the answer line ("ok", "ok <value>" or "error: <reason>").
std::string runBusControl(PtyBus& bus, virelo::sim::ControlWords words);

} // namespace virelo::bus::sim
