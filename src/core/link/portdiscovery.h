#pragma once
// Finding the DALI interface tool among the ports: the port watcher that
// keeps the list of ports present, the reaction when the tool's port leaves
// it, and the scan that tries each port with the tool check.

#include "core/link/clock.h"
#include "core/link/portcatalogue.h"
#include "core/link/portwatcher.h"
#include "core/link/transport.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class UARTSerial;

// What the port scan found on one port it tried.
struct PortProbe
{
    enum Outcome { NotOpened, NotWritten, NoReply, WrongReply, Found };
    QString port; // the port's name
    Outcome outcome = NotOpened;
    Transport::OpenFailure failure = Transport::OpenFailure::Other; // for NotOpened
    QString failureText; // the system's words for a failed open
};

// Why a scan passed over a port, as an operator reads it ("no such port",
// "in use by another program", ...); the detection dialog and nelo-cli say
// it alike.
QString portProbeText(const PortProbe &probe);

// The tool link's discovery of its tool. The link owns one and forwards its
// scan and watcher members to it; the port found stays open as the link's
// port. The scan's log lines go out through the link's SigLogMSG and
// translate in the link's context.
class PortDiscovery
{
    Q_DECLARE_TR_FUNCTIONS(UARTSerial)
public:
    // Called by a scan, with the port still open, where the tool check was
    // not answered or answered wrongly (`outcome`): true when it did
    // something that may free the line (the check is then sent once more).
    using HeldPortHandler = std::function<bool(const QString &port, PortProbe::Outcome outcome)>;

    PortDiscovery(UARTSerial &link, std::shared_ptr<PortCatalogue> catalogue,
                  std::shared_ptr<Clock> watchClock, QStringList named);

    void startWatcher();
    // Does nothing when no watcher runs; otherwise ends its thread and waits.
    void stopWatcher();
    bool watcherRunning() const;
    // The port names of the watcher's latest list (empty when no watcher runs).
    QStringList watchedPorts() const;
    // Waits on the watcher's clock, at most `maxMs`, until the running
    // watcher has listed the ports once; false when it has not.
    bool waitForPortList(int maxMs);
    // The watcher's list changed: the link loses its tool when the tool's
    // port is no longer listed or no longer open.
    void portListChanged();

    // The scan of the ports the running watcher lists, the named ones first.
    void scanWatched(const HeldPortHandler &whenHeld);
    // The scan: tries each port in order with the tool check and keeps the
    // first where the tool answers open as the link's port.
    void scanPorts(const QStringList &ports, const HeldPortHandler &whenHeld);
    // Each port the last scan tried, in order, with what it found there.
    QList<PortProbe> lastScan() const;
    // The name of the port the scan found the tool on; empty before.
    QString portName() const;

private:
    // The tool check on the open port, its log line, and what it found.
    PortProbe::Outcome checkOpenPort(const QString &shown);
    void log(const QString &line);

    UARTSerial &m_link;
    std::shared_ptr<PortCatalogue> m_catalogue;
    std::shared_ptr<Clock> m_watchClock;
    QStringList m_named;
    QPointer<ThreadScanPortChange> m_watcher;
    mutable QMutex m_scanMutex;
    QString m_portName;          // guarded by m_scanMutex
    QList<PortProbe> m_lastScan; // guarded by m_scanMutex
};
