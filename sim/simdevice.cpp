/*
 * Puts one mutex in front of the tool, the gear and the bootloader and passes each call on to the
 * part that owns the state. Host bytes enter through hostWrite and answers leave through
 * takeArrived, both by way of the tool, which is built on the gear and the bootloader. Test calls
 * reach the gear or bootloader directly, past the bus. The mutex is not recursive, so a method
 * holding it must not call another method here that locks.
 */
#include "sim/simdevice.h"

#include "sim/simbanks.h"

#include <QMutexLocker>

namespace sim {

// Members initialise in the order the class declares them. m_faults must come before the parts
// that take a reference to it, and the tool last because it takes both the gear and the
// bootloader. NoGear still builds all the parts; the bootloader is told that it is absent.
SimDevice::SimDevice(Family family)
    : m_family(family),
      m_gear(family, m_faults),
      m_boot(family != Family::NoGear, m_gear, m_faults),
      m_tool(m_gear, m_boot, m_faults)
{
}

Family SimDevice::familyFromName(const QString &name, bool *ok)
{
    // Case and outer blanks do not count: " R2C " gives TwoChannel.
    const QString n = name.trimmed().toLower();
    bool found = true;
    Family f = Family::ThreeChannel;
    if (n == QLatin1String("r3c"))
        f = Family::ThreeChannel;
    else if (n == QLatin1String("r2c"))
        f = Family::TwoChannel;
    else if (n == QLatin1String("r1c"))
        f = Family::SingleChannel;
    else if (n == QLatin1String("unknown"))
        f = Family::Unrecognised;
    else if (n == QLatin1String("none"))
        f = Family::NoGear;
    else
        found = false;
    // `ok` may be null. It is the only sign of a bad name, since the result is then ThreeChannel,
    // the same as for "r3c". The name "unknown" is a valid one and sets it to true.
    if (ok)
        *ok = found;
    return f;
}

int SimDevice::productIndex(Family family)
{
    return SimBanks::productIndex(family);
}

QByteArray SimDevice::takeArrived(qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    return m_tool.takeArrived(nowMs);
}

int SimDevice::memory(int bank, int location) const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.memory(bank, location);
}

void SimDevice::setFaults(const Faults &f)
{
    QMutexLocker lock(&m_mutex);
    // The new faults are stored before the parts are armed, and all under one lock, so no frame
    // can meet new faults with the old counts.
    m_faults = f;
    m_boot.armFaults(f);
    m_tool.armFaults(f);
}

void SimDevice::hostWrite(const QByteArray &bytes, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    m_tool.hostWrite(bytes, nowMs);
}

void SimDevice::clearFrameLog()
{
    QMutexLocker lock(&m_mutex);
    m_tool.clearFrameLog();
}

void SimDevice::setMemory(int bank, int location, int value)
{
    QMutexLocker lock(&m_mutex);
    // Goes straight to the bank content: DTR0 and DTR1 do not move and no write access is needed.
    m_gear.setMemory(bank, location, value);
}

void SimDevice::setUpdateMode(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_boot.setUpdateMode(on);
}

void SimDevice::setMainsPower(bool on, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    // Power goes to the bootloader and not to the gear, because the bootloader decides when the
    // application starts.
    m_boot.setMainsPower(on, nowMs);
}

void SimDevice::setActualLevel(int level)
{
    QMutexLocker lock(&m_mutex);
    m_gear.setActualLevel(level);
}

void SimDevice::setShortAddress(int address)
{
    QMutexLocker lock(&m_mutex);
    m_gear.setShortAddress(address);
}

void SimDevice::setLampFailure(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_gear.setLampFailure(on);
}

void SimDevice::setGearFailure(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_gear.setGearFailure(on);
}

int SimDevice::actualLevel() const
{
    QMutexLocker lock(&m_mutex);
    // The value is copied out while the lock is held, as in the getters below. Two getters in a
    // row can still straddle a frame from the host thread.
    return m_gear.variables().actual;
}

int SimDevice::powerOnLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().powerOn;
}

int SimDevice::systemFailureLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().systemFailure;
}

int SimDevice::minLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().min;
}

int SimDevice::maxLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().max;
}

int SimDevice::fadeTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().fadeTime;
}

int SimDevice::fadeRate() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().fadeRate;
}

int SimDevice::extendedFadeTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.extendedFadeTime();
}

int SimDevice::dimmingCurve() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().curve;
}

int SimDevice::fastFadeTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().fastFade;
}

int SimDevice::dtr0() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().dtr0;
}

int SimDevice::dtr1() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().dtr1;
}

int SimDevice::dtr2() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().dtr2;
}

bool SimDevice::writeEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().writeEnabled;
}

int SimDevice::statusByte() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.statusByte();
}

int SimDevice::shortAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_gear.variables().shortAddress;
}

Family SimDevice::family() const
{
    QMutexLocker lock(&m_mutex);
    return m_family;
}

QList<FrameRecord> SimDevice::frameLog() const
{
    QMutexLocker lock(&m_mutex);
    // Returned by value, so a later clearFrameLog leaves the caller's list as it was.
    return m_tool.frameLog();
}

Faults SimDevice::faults() const
{
    QMutexLocker lock(&m_mutex);
    // A copy: changing it has no effect until it is handed back through setFaults.
    return m_faults;
}

bool SimDevice::updateMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_boot.updateMode();
}

bool SimDevice::mainsPower() const
{
    QMutexLocker lock(&m_mutex);
    return m_boot.mainsPower();
}

QByteArray SimDevice::flashedImage() const
{
    QMutexLocker lock(&m_mutex);
    // The returned QByteArray keeps its content when the bootloader goes on to flash or erase, as
    // Qt detaches the shared data on a write.
    return m_boot.flashedImage();
}

int SimDevice::blocksFlashed() const
{
    QMutexLocker lock(&m_mutex);
    return m_boot.blocksFlashed();
}

bool SimDevice::flashErased() const
{
    QMutexLocker lock(&m_mutex);
    return m_boot.flashErased();
}

QMap<int, quint32> SimDevice::infoItems() const
{
    QMutexLocker lock(&m_mutex);
    return m_boot.infoItems();
}

bool SimDevice::baudRateSet() const
{
    QMutexLocker lock(&m_mutex);
    return m_boot.baudRateSet();
}

qint64 SimDevice::nextArrival() const
{
    QMutexLocker lock(&m_mutex);
    return m_tool.nextArrival();
}

bool SimDevice::toolStopped() const
{
    QMutexLocker lock(&m_mutex);
    return m_tool.stopped();
}

bool SimDevice::portVanished() const
{
    QMutexLocker lock(&m_mutex);
    return m_tool.portVanished();
}

} // namespace sim
