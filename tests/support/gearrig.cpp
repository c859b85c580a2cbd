/*
 * Connects a link to a simulated gear through a GearPort during construction, then lets a test
 * inspect the gear's side. Frames and accesses come from the gear's log, while memory() and
 * setBytes() go straight to the device and bypass the link.
 */
#include "support/gearrig.h"

#include "support/gearfaults.h"

GearRig::GearRig(sim::Family family, std::shared_ptr<VirtualClock> onClock)
    : LinkRig(std::move(onClock)),
      gear(std::make_shared<sim::SimDevice>(family)),
      port(std::make_shared<GearPort>(gear))
{
    addPort(QStringLiteral("ttyUSB0"), port);
    connectTo(QStringLiteral("ttyUSB0"));
}

QList<QByteArray> GearRig::frames() const
{
    QList<QByteArray> out;
    for (const sim::FrameRecord &f : gear->frameLog())
        out.append(f.bytes);
    return out;
}

QList<MemoryAccess> GearRig::accesses() const
{
    return MemoryAccess::fromLog(gear->frameLog());
}

// Keeps the order and repeats of accesses(), so a location written twice gives two pairs.
QList<QPair<int, int>> GearRig::writesTo(int bank) const
{
    QList<QPair<int, int>> out;
    for (const MemoryAccess &a : accesses())
        if (a.isWrite() && a.bank == bank)
            out.append({a.location, a.data});
    return out;
}

QList<int> GearRig::memory(int bank, int first, int count) const
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out.append(gear->memory(bank, first + i));
    return out;
}

void GearRig::setBytes(int bank, int first, const QList<int> &bytes) const
{
    // With first 33 and bytes {1, 2}, location 33 gets 1 and location 34 gets 2.
    for (int i = 0; i < bytes.size(); ++i)
        gear->setMemory(bank, first + i, bytes[i]);
}

void GearRig::failWrite(int bank, int location, int answer) const
{
    gear->setFaults(gearfaults::wrongWrite(bank, location, answer));
}
