#pragma once

#include "core/link/clock.h"
#include "core/link/uartdrv.h"
#include "sim/simpeer.h"
#include "sim/simtransport.h"

#include <atomic>
#include <memory>

// Time for the port watcher, which runs on a thread of its own: a short
// real sleep for each pause asked for (a tenth), so that its lists come
// soon without racing the virtual clock of the exchanges, and a link's wait
// for the first list (on the same clock) still outlasts a busy machine's
// delay in starting the watcher's thread several times over.
class ShortSleepClock : public SystemClock
{
public:
    void sleep(int ms) override;
    // The time asked for by every sleep so far, in milliseconds.
    qint64 asked() const { return m_asked; }

private:
    std::atomic<qint64> m_asked{0};
};

// A tool link on virtual time whose ports are simulated.
struct LinkRig
{
    std::shared_ptr<VirtualClock> clock;
    std::shared_ptr<sim::SimTransport> transport;
    std::shared_ptr<sim::ListPortCatalogue> ports;
    std::unique_ptr<UARTSerial> link;

    // On a fresh virtual clock unless the test brings one of its own kind.
    explicit LinkRig(std::shared_ptr<VirtualClock> onClock = nullptr);

    // The seams as the link under test gets them.
    LinkSeams seams() const;
    // The same wiring for a test that builds its own link, or a whole program.
    static LinkSeams simulatedSeams(std::shared_ptr<VirtualClock> clock,
                                    std::shared_ptr<sim::SimTransport> transport,
                                    std::shared_ptr<sim::ListPortCatalogue> ports);
    void addPort(const QString &name, std::shared_ptr<sim::SimPeer> peer, bool openFails = false);
    // Opens `name` as the tool's port without a scan.
    void connectTo(const QString &name);
};
