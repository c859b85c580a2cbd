#pragma once
// The factory content of the simulated gear's memory banks, per family.

#include "sim/simtypes.h"

#include <QMap>
#include <QVector>

namespace sim {

// One memory bank of the gear: its bytes (-1: not implemented) and which of
// them the lock byte opens for writing (the lock byte itself is separate).
struct MemoryBank
{
    QVector<int> bytes;
    QVector<bool> writable;
};

using MemoryBanks = QMap<int, MemoryBank>;

// The banks each family leaves the factory with, laid out from tables.
class SimBanks
{
public:
    // Bank 0 has no lock byte; every other bank starts locked with this.
    static constexpr int LockedAtPowerUp = 0xFF;

    // The product index in bank 2 of a family (-1 for NoGear).
    static int productIndex(Family family);
    // Every bank of the family with its content (none for NoGear).
    static MemoryBanks factoryContent(Family family);
};

} // namespace sim
