/*
 * Joins a tool link to a simulated transport, a list of simulated ports and a virtual clock. The
 * three shared parts are built first and reach the link through simulatedSeams(), which a test can
 * also call with parts of its own.
 */
#include "support/linkrig.h"

#include <QThread>

// seams() reads the clock, transport and ports while the link is being built, so those members
// must stay declared before it.
LinkRig::LinkRig(std::shared_ptr<VirtualClock> onClock)
    : clock(onClock ? std::move(onClock) : std::make_shared<VirtualClock>()),
      transport(std::make_shared<sim::SimTransport>(clock)),
      ports(std::make_shared<sim::ListPortCatalogue>()),
      link(std::make_unique<UARTSerial>(seams()))
{
}

LinkSeams LinkRig::seams() const
{
    return simulatedSeams(clock, transport, ports);
}

void ShortSleepClock::sleep(int ms)
{
    // Counts the full time asked for, though 50 ms here takes only about 5 ms.
    m_asked += ms;
    if (ms > 0)
        QThread::usleep(static_cast<unsigned long>(ms) * 100);
}

LinkSeams LinkRig::simulatedSeams(std::shared_ptr<VirtualClock> clock,
                                  std::shared_ptr<sim::SimTransport> transport,
                                  std::shared_ptr<sim::ListPortCatalogue> ports)
{
    LinkSeams seams;
    seams.transport = std::move(transport);
    seams.catalogue = std::move(ports);
    seams.clock = std::move(clock);
    // The watcher polls on (shortened) wall time, so it does not race the
    // virtual schedule of the exchanges under test.
    seams.watchClock = std::make_shared<ShortSleepClock>();
    return seams;
}

void LinkRig::addPort(const QString &name, std::shared_ptr<sim::SimPeer> peer, bool openFails)
{
    transport->addPort(name, std::move(peer), openFails);
    ports->plug({name, QStringLiteral("Simulated port")});
}

void LinkRig::connectTo(const QString &name)
{
    transport->open(name, UARTSerial::DefaultReadTimeoutMs);
    link->ConnectedState = true;
}
