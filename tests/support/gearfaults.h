#pragma once
// Ready-made misbehaviour for the simulated tool and gear.

#include "sim/simdevice.h"

namespace gearfaults {

// The gear answers `answer` to a WRITE MEMORY LOCATION to bank:location and
// stores nothing there.
sim::Faults wrongWrite(int bank, int location, int answer = 0);
// The gear answers nothing to a READ MEMORY LOCATION of bank:location.
sim::Faults silentRead(int bank, int location);
// The interface tool answers nothing and passes nothing on.
sim::Faults silentTool();

} // namespace gearfaults
