/*
 * Forwards the link's traffic to the simulated device; onWrite runs before the comparison with
 * silenced, so a hook sees swallowed frames too.
 */
#include "support/gearport.h"

GearPort::GearPort(std::shared_ptr<sim::SimDevice> gear) : m_gear(std::move(gear)) {}

void GearPort::hostWrite(const QByteArray &bytes, qint64 nowMs)
{
    if (onWrite)
        onWrite(bytes);
    if (bytes != silenced)
        m_gear->hostWrite(bytes, nowMs);
}

QByteArray GearPort::takeArrived(qint64 nowMs)
{
    return m_gear->takeArrived(nowMs);
}

qint64 GearPort::nextArrival() const
{
    return m_gear->nextArrival();
}

bool GearPort::portVanished() const
{
    return m_gear->portVanished();
}
