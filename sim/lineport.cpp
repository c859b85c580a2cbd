/*
 * Passes host bytes to the simulated device now on the port and collects its replies, while plug()
 * swaps that device for a new one. Replies still due from a swapped-out device keep arriving
 * through m_leaving. After construction each public method holds m_mutex for its whole body, calls
 * to the two callbacks included, so a callback must not call back into the port: the mutex is not
 * recursive.
 */
#include "sim/lineport.h"

#include <QMutexLocker>

namespace sim {

namespace {

// Bank 0, locations 11 to 18: the identification number, high byte first.
constexpr int IdentificationFirst = 11;
constexpr int IdentificationBytes = 8;

// Adds with carry across the eight bytes: a number ending in 00 FF plus serial 1 ends in 01 00.
void addToIdentification(SimDevice &driver, quint64 serial)
{
    quint64 number = 0;
    for (int i = 0; i < IdentificationBytes; ++i)
        number = number << 8 | quint64(driver.memory(0, IdentificationFirst + i));
    number += serial;
    for (int i = IdentificationBytes - 1; i >= 0; --i) {
        driver.setMemory(0, IdentificationFirst + i, int(number & 0xFF));
        number >>= 8;
    }
}

} // namespace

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
    // A negative time means nothing is due, so the larger value is the one real arrival, or
    // negative if there is none: -1 and 120 give 120.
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
    // The families repeat in turn, so with three of them the fourth driver is of the first family
    // again; the list must not be empty here.
    if (in)
        family = m_families.at(m_next++ % m_families.size());
    if (m_device->nextArrival() >= 0)
        m_leaving = std::move(m_device);
    m_device = std::make_unique<SimDevice>(family);
    m_device->setFaults(m_faults);
    if (in && m_updateMode)
        m_device->setUpdateMode(true);
    if (in && m_numbered && family != Family::NoGear && family != Family::Unrecognised)
        addToIdentification(*m_device, m_nextSerial++);
    m_plugged = in;
}

void LinePort::numberDrivers(quint64 first)
{
    QMutexLocker lock(&m_mutex);
    m_numbered = true;
    m_nextSerial = first;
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

// The log belongs to the current device, so take it before plug() puts another in its place.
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
