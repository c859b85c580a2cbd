#pragma once
// Simulated serial ports: a transport and a port list wired to simulated peers.

#include "core/link/clock.h"
#include "core/link/portcatalogue.h"
#include "sim/simpeer.h"
#include "core/link/transport.h"

#include <QMap>
#include <QMutex>
#include <memory>

namespace sim {

// A transport whose ports lead to simulated peers, in the same process, on
// the given clock (virtual in tests, wall time in the demo). Names it does not
// know go to the fallback transport when one is given (the demo's real ports).
class SimTransport : public Transport
{
public:
    explicit SimTransport(std::shared_ptr<Clock> clock,
                          std::shared_ptr<Transport> fallback = nullptr);

    // Makes `name` open onto `peer`. A port with openFails set refuses to open
    // (in use by another program).
    void addPort(const QString &name, std::shared_ptr<SimPeer> peer, bool openFails = false);
    // The device behind `name` goes away: an open port fails from now on.
    void unplug(const QString &name);
    // Names opened so far, in order (for tests of the scan).
    QStringList openLog() const;

    bool open(const QString &name, int readTimeoutMs) override;
    void close() override;
    bool isOpen() const override;
    bool hasError() const override;
    // After a failed open of a name that went to the fallback: its reason.
    OpenFailure openFailure() const override;
    QString openFailureText() const override;
    bool waitWritten() override;
    bool discardInput() override;
    bool write(const QByteArray &bytes) override;
    QByteArray readAvailable() override;
    QByteArray readReply(int maxCount, char stopByte) override;
    void setReadTimeout(int ms) override;
    int readTimeout() const override;

private:
    struct Port
    {
        std::shared_ptr<SimPeer> peer;
        bool openFails = false;
        bool unplugged = false;
    };
    bool usable(); // m_mutex held
    // Lets time pass up to t on the clock (sleeps on wall time).
    void advance(qint64 t);
    QByteArray takeFromPeer(); // m_mutex held, port usable

    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Transport> m_fallback;
    mutable QMutex m_mutex;
    QMap<QString, Port> m_ports;
    QString m_openName;
    bool m_open = false;
    bool m_error = false;
    bool m_fallbackOpen = false;
    bool m_fallbackFailed = false; // the last open went to the fallback and failed
    int m_readTimeout = 500;
    QStringList m_openLog;
    QByteArray m_unread; // taken from the peer by a reply read, not yet read
};

// A port list that a test or the demo edits to plug and unplug ports, placed
// before the ports of an optional base catalogue.
class ListPortCatalogue : public PortCatalogue
{
public:
    explicit ListPortCatalogue(std::shared_ptr<PortCatalogue> base = nullptr);
    void plug(const PortInfo &port);
    void unplug(const QString &name);
    QList<PortInfo> ports() const override;

private:
    std::shared_ptr<PortCatalogue> m_base;
    mutable QMutex m_mutex;
    QList<PortInfo> m_ports;
};

} // namespace sim
