#pragma once
// One tool's port on a production line, with the drivers an operator puts on
// its bus and takes off again.

#include "sim/simdevice.h"

#include <QMutex>
#include <QVector>
#include <functional>
#include <memory>

namespace sim {

// The simulated tool with a driver on its bus or none. Drivers are put on
// and taken off as the operator does, the families one after the other,
// each a new driver fresh from the factory; taking one off leaves the tool
// answering with nothing on the bus. The tool itself can be pulled. Used by
// the pseudo-terminal simulator and, on virtual time, by the tests.
class LinePort : public SimPeer
{
public:
    // Nothing is on the bus until the first plug(true).
    explicit LinePort(QVector<Family> families);

    void hostWrite(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray takeArrived(qint64 nowMs) override;
    qint64 nextArrival() const override;
    bool portVanished() const override;

    // Puts the next driver on the bus (true) or takes the one there off.
    void plug(bool in);
    bool plugged() const;
    // Drivers put on from now on wait in their bootloader.
    void setUpdateMode(bool on);
    // Drivers put on from now on each get their own identification number
    // in bank 0, as drivers off a real line do: their family's number plus
    // a serial counted up from `first`. Without it every driver of a family
    // carries the same number.
    void numberDrivers(quint64 first);
    // Drivers put on (and the bare tool) from now on carry these faults.
    void setFaults(const Faults &faults);
    // The frames the tool received since the last call, with their times.
    QList<FrameRecord> takeFrameLog();
    // Called with the driver on the bus before each frame reaches it (a
    // test's hand on its memory).
    std::function<void(SimDevice &)> beforeFrame;
    // The tool's port goes away, as when its cable is pulled.
    void pullTool();
    // Called with the driver being taken off, before it goes (what a run left
    // in it).
    std::function<void(const SimDevice &)> beforeUnplug;

private:
    mutable QMutex m_mutex;
    const QVector<Family> m_families;
    int m_next = 0;
    bool m_plugged = false;
    bool m_updateMode = false;
    bool m_pulled = false;
    bool m_numbered = false;
    quint64 m_nextSerial = 0;
    Faults m_faults;
    std::unique_ptr<SimDevice> m_device;
    // The driver just taken off or replaced, while replies of its tool are on
    // their way: the tool stays on the port, so they still arrive.
    std::unique_ptr<SimDevice> m_leaving;
};

} // namespace sim
