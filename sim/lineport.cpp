#include "sim/lineport.h"

#include <QMutexLocker>

namespace sim {

LinePort::LinePort(QVector<Family> families)
    : m_families(std::move(families)), m_device(std::make_unique<SimDevice>(Family::NoGear))
{
}

void LinePort::hostWrite(const QByteArray &bytes, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_pulled)
        return;
    if (beforeFrame && m_plugged)
        beforeFrame(*m_device);
    m_device->hostWrite(bytes, nowMs);
}

QByteArray LinePort::takeArrived(qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_pulled)
        return QByteArray();
    QByteArray out;
    if (m_leaving) {
        out = m_leaving->takeArrived(nowMs);
        if (m_leaving->nextArrival() < 0)
            m_leaving.reset();
    }
    return out + m_device->takeArrived(nowMs);
}

qint64 LinePort::nextArrival() const
{
    QMutexLocker lock(&m_mutex);
    const qint64 device = m_device->nextArrival();
    const qint64 leaving = m_leaving ? m_leaving->nextArrival() : -1;
    if (device < 0 || leaving < 0)
        return qMax(device, leaving);
    return qMin(device, leaving);
}

bool LinePort::portVanished() const
{
    QMutexLocker lock(&m_mutex);
    return m_pulled || m_device->portVanished();
}

void LinePort::plug(bool in)
{
    QMutexLocker lock(&m_mutex);
    if (!in && m_plugged && beforeUnplug)
        beforeUnplug(*m_device);
    // Taking a driver off leaves the tool answering with nothing on the bus.
    Family family = Family::NoGear;
    if (in)
        family = m_families.at(m_next++ % m_families.size());
    if (m_device->nextArrival() >= 0)
        m_leaving = std::move(m_device);
    m_device = std::make_unique<SimDevice>(family);
    m_device->setFaults(m_faults);
    if (in && m_updateMode)
        m_device->setUpdateMode(true);
    m_plugged = in;
}

bool LinePort::plugged() const
{
    QMutexLocker lock(&m_mutex);
    return m_plugged;
}

void LinePort::setUpdateMode(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_updateMode = on;
}

void LinePort::setFaults(const Faults &faults)
{
    QMutexLocker lock(&m_mutex);
    m_faults = faults;
    m_device->setFaults(faults);
}

QList<FrameRecord> LinePort::takeFrameLog()
{
    QMutexLocker lock(&m_mutex);
    const QList<FrameRecord> frames = m_device->frameLog();
    m_device->clearFrameLog();
    return frames;
}

void LinePort::pullTool()
{
    QMutexLocker lock(&m_mutex);
    m_pulled = true;
}

} // namespace sim
