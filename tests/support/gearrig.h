#pragma once

#include "support/memoryaccess.h"
#include "support/gearport.h"
#include "support/linkrig.h"

#include <QPair>

// A tool link on virtual time connected through a GearPort on "ttyUSB0" to
// the simulated tool with one gear of the given family.
struct GearRig : LinkRig
{
    std::shared_ptr<sim::SimDevice> gear;
    std::shared_ptr<GearPort> port;

    explicit GearRig(sim::Family family = sim::Family::ThreeChannel,
                     std::shared_ptr<VirtualClock> onClock = nullptr);

    // The frames the gear received, without their times.
    QList<QByteArray> frames() const;
    QList<MemoryAccess> accesses() const;
    // The memory writes the gear received to `bank`, as (location, byte).
    QList<QPair<int, int>> writesTo(int bank) const;
    // `count` bytes of the gear's memory from bank:first on, and setting them.
    QList<int> memory(int bank, int first, int count) const;
    void setBytes(int bank, int first, const QList<int> &bytes) const;
    // The gear refuses a write to bank:location with `answer`.
    void failWrite(int bank, int location, int answer = 0) const;
};
