#pragma once
// Test fixtures for the tool link: a scripted serial peer and a link wired to
// simulated ports on virtual time.

#include "sim/simpeer.h"
#include "sim/simtransport.h"
#include "link/uartdrv.h"

#include <QMutex>
#include <functional>

// A peer that records every write with its time and answers through a script.
class ScriptPeer : public sim::SimPeer
{
public:
    struct Write { qint64 at; QByteArray bytes; };
    // Returns the reply bytes for one write and their delay; empty for none.
    using Script = std::function<QByteArray(const QByteArray &frame, int *delayMs)>;

    explicit ScriptPeer(Script script) : m_script(std::move(script)) {}

    void hostWrite(const QByteArray &bytes, qint64 nowMs) override
    {
        QMutexLocker lock(&m_mutex);
        m_writes.append({nowMs, bytes});
        if (m_vanishAfter >= 0 && m_writes.size() >= m_vanishAfter)
            m_vanished = true;
        int delay = 20;
        const QByteArray reply = m_script(bytes, &delay);
        if (!reply.isEmpty())
            m_queue.push(reply, nowMs + delay);
    }
    QByteArray takeArrived(qint64 nowMs) override
    {
        QMutexLocker lock(&m_mutex);
        return m_queue.take(nowMs);
    }
    qint64 nextArrival() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_queue.next();
    }
    bool portVanished() const override
    {
        QMutexLocker lock(&m_mutex);
        return m_vanished;
    }
    // Push bytes that arrive at a given time, unasked.
    void pushAt(const QByteArray &bytes, qint64 at)
    {
        QMutexLocker lock(&m_mutex);
        m_queue.push(bytes, at);
    }
    void vanishAfterWrites(int n)
    {
        QMutexLocker lock(&m_mutex);
        m_vanishAfter = n;
    }
    QList<Write> writes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_writes;
    }

    // Answers every frame with the same reply.
    static Script fixed(const QByteArray &reply, int delay = 20)
    {
        return [reply, delay](const QByteArray &, int *d) { *d = delay; return reply; };
    }

private:
    mutable QMutex m_mutex;
    Script m_script;
    QList<Write> m_writes;
    sim::ReplyQueue m_queue;
    int m_vanishAfter = -1;
    bool m_vanished = false;
};

// A tool link on virtual time whose ports are simulated.
struct LinkRig
{
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<sim::SimTransport> transport = std::make_shared<sim::SimTransport>(clock);
    std::shared_ptr<sim::ListPortCatalogue> ports = std::make_shared<sim::ListPortCatalogue>();
    std::unique_ptr<UARTSerial> link;

    LinkRig()
    {
        LinkSeams seams;
        seams.transport = transport;
        seams.catalogue = ports;
        seams.clock = clock;
        // The watcher polls on wall time, so it does not race the virtual
        // schedule of the exchanges under test.
        seams.watchClock = std::make_shared<SystemClock>();
        link = std::make_unique<UARTSerial>(seams);
    }

    void addPort(const QString &name, std::shared_ptr<sim::SimPeer> peer, bool openFails = false)
    {
        transport->addPort(name, std::move(peer), openFails);
        ports->plug({name, QStringLiteral("Simulated port")});
    }

    // Opens `name` as the tool's port without a scan.
    void connectTo(const QString &name)
    {
        transport->open(name, UARTSerial::DefaultReadTimeoutMs);
        link->ConnectedState = true;
    }
};
