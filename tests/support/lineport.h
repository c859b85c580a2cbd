#pragma once

#include "sim/simdevice.h"

#include <QMutex>
#include <QVector>
#include <functional>
#include <memory>

// The port of one station's simulated tool on the production line: drivers
// are put on its bus and taken off as the operator does, the families one
// after the other; the tool itself can be pulled.
class LinePort : public sim::SimPeer
{
public:
    explicit LinePort(QVector<sim::Family> families);

    void hostWrite(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray takeArrived(qint64 nowMs) override;
    qint64 nextArrival() const override;
    bool portVanished() const override;

    // Puts the next driver on the bus (true) or takes the one there off.
    void plug(bool in);
    bool plugged() const;
    // Drivers put on from now on wait in their bootloader.
    void setUpdateMode(bool on);
    // Drivers put on from now on carry these faults.
    void setFaults(const sim::Faults &faults);
    // Called with the driver on the bus before each frame reaches it (the
    // test's hand on its memory).
    std::function<void(sim::SimDevice &)> beforeFrame;
    // The tool's port goes away, as when its cable is pulled.
    void pullTool();

private:
    mutable QMutex m_mutex;
    const QVector<sim::Family> m_families;
    int m_next = 0;
    bool m_plugged = false;
    bool m_updateMode = false;
    bool m_pulled = false;
    sim::Faults m_faults;
    std::unique_ptr<sim::SimDevice> m_device;
};
