#pragma once
// nelo-cli's commands run in the test's process: every tool link on a
// virtual clock of its own (starting where the links before it got to, as
// the simulated devices keep their time) with simulated ports, the output
// read from memory line by line, Ctrl-C a flag the test sets.

#include "cli/clienvironment.h"
#include "core/link/clock.h"
#include "sim/simpeer.h"
#include "sim/simtransport.h"
#include "support/linkrig.h"

#include <QBuffer>
#include <QDateTime>
#include <QMutex>
#include <QPair>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

// A stream that keeps what is written and tells each complete line as it
// comes (in the locale's encoding), in the writing thread.
class LineSink : public QIODevice
{
public:
    LineSink();
    QByteArray written() const;
    std::function<void(const QString &line)> onLine;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    mutable QMutex m_mutex;
    QByteArray m_written;
    QByteArray m_partial;
};

class CliRig
{
public:
    struct Run
    {
        int code = -1;
        QString out;
        QString err;
    };

    CliRig();

    // A simulated port `name` (listed by the scan and `ports`) leading to `peer`.
    void addPort(const QString &name, std::shared_ptr<sim::SimPeer> peer,
                 const QString &description = QStringLiteral("Simulated port"));
    // The port goes away: its open link fails from now on, and no scan lists it.
    void unplug(const QString &name);
    // nelo-cli with `args`, in this process; blocks until it returns.
    Run run(const QStringList &args);

    // Each line of stdout (stderr) as it is written, in the writing thread:
    // a production station's during `produce`. The test's hands.
    std::function<void(const QString &line)> onOut;
    std::function<void(const QString &line)> onErr;
    bool outIsTerminal = false;
    int columns = 80;
    // Ctrl-C.
    std::atomic<bool> interrupted{false};
    // Set by the run once a production run catches the stop signals.
    std::atomic<bool> stopSignalsCaught{false};
    // The wall time the run reads.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Waits for a log row to be on disk; null: flushed only.
    ProductionLog::SyncToDisk syncToDisk;
    // Names that no simulated port has go to the system's transport (a
    // missing device, a plain file fail as they do on a real system).
    bool systemFallback = true;
    // The clock of each new link (virtual), and the transport its simulated
    // ports fall back to; a network tool in the test's process replaces them.
    std::function<std::shared_ptr<VirtualClock>()> newClock = [] {
        return std::make_shared<VirtualClock>();
    };
    std::function<std::shared_ptr<Transport>()> newFallback;

    // The clocks of the links made by the runs so far, in order.
    QVector<std::shared_ptr<VirtualClock>> clocks() const;
    // The time the port watchers of the runs so far have waited, in ms.
    qint64 watcherWaitedMs() const { return m_watchClock->asked(); }

private:
    LinkSeams seams();

    mutable QMutex m_mutex;
    QVector<QPair<QString, std::shared_ptr<sim::SimPeer>>> m_ports;
    QStringList m_unplugged;
    std::shared_ptr<sim::ListPortCatalogue> m_catalogue;
    std::shared_ptr<ShortSleepClock> m_watchClock;
    QVector<std::shared_ptr<VirtualClock>> m_clocks;
    QVector<std::weak_ptr<sim::SimTransport>> m_transports;
};
