/*
 * Runs the command line in the test's process on simulated ports. run() hands seams() to the CLI
 * environment, and each call of it builds a transport from the ports recorded by addPort() and
 * unplug(). One mutex guards those records, so ports can change from another thread while a run
 * makes its links. Output collects in two LineSink objects and is decoded once runCli() has
 * returned.
 */
#include "support/clirig.h"

#include "core/link/routedtransport.h"
#include "support/linkrig.h"

#include <QMutexLocker>
#include <QTextCodec>
#include <QThread>

LineSink::LineSink()
{
    open(QIODevice::WriteOnly);
}

QByteArray LineSink::written() const
{
    QMutexLocker lock(&m_mutex);
    return m_written;
}

qint64 LineSink::writeData(const char *data, qint64 size)
{
    QList<QByteArray> lines;
    {
        QMutexLocker lock(&m_mutex);
        m_written.append(data, int(size));
        m_partial.append(data, int(size));
        int end;
        // Only whole lines leave the buffer: after "ab\ncd" the line "ab" goes out and "cd" waits
        // for its newline in a later write.
        while ((end = m_partial.indexOf('\n')) >= 0) {
            lines.append(m_partial.left(end));
            m_partial.remove(0, end + 1);
        }
    }
    // Called with the mutex released, so that a handler may call written() without deadlocking.
    if (onLine) {
        for (const QByteArray &line : lines)
            onLine(QTextCodec::codecForLocale()->toUnicode(line));
    }
    return size;
}

CliRig::CliRig()
    : m_catalogue(std::make_shared<sim::ListPortCatalogue>()),
      m_watchClock(std::make_shared<ShortSleepClock>())
{
}

void CliRig::addPort(const QString &name, std::shared_ptr<sim::SimPeer> peer,
                     const QString &description)
{
    QMutexLocker lock(&m_mutex);
    m_ports.append({name, std::move(peer)});
    m_catalogue->plug({name, description});
}

void CliRig::unplug(const QString &name)
{
    // Strong references are taken under the lock and used after it; a transport that is already
    // gone yields null from weak.lock() and is skipped.
    QVector<std::shared_ptr<sim::SimTransport>> transports;
    {
        QMutexLocker lock(&m_mutex);
        m_unplugged.append(name);
        for (const auto &weak : m_transports) {
            if (auto transport = weak.lock())
                transports.append(transport);
        }
    }
    m_catalogue->unplug(name);
    for (const auto &transport : transports)
        transport->unplug(name);
}

LinkSeams CliRig::seams()
{
    auto clock = newClock();
    std::shared_ptr<Transport> fallback;
    if (newFallback)
        fallback = newFallback();
    else if (systemFallback)
        fallback = std::make_shared<RoutedTransport>();
    auto transport = std::make_shared<sim::SimTransport>(clock, fallback);
    // Held until the new transport is in m_transports: an unplug() on another thread has then
    // either left its name in m_unplugged already or finds this transport in the list.
    QMutexLocker lock(&m_mutex);
    // A simulated device keeps its time from one link to the next: a new
    // clock starts where the others have got to.
    for (const auto &other : m_clocks)
        clock->advanceTo(other->now());
    for (const auto &port : m_ports) {
        transport->addPort(port.first, port.second);
        if (m_unplugged.contains(port.first))
            transport->unplug(port.first);
    }
    m_clocks.append(clock);
    m_transports.append(transport);
    LinkSeams seams = LinkRig::simulatedSeams(clock, transport, m_catalogue);
    // Shared by the links of every run, so watcherWaitedMs() covers them together.
    seams.watchClock = m_watchClock;
    return seams;
}

QVector<std::shared_ptr<VirtualClock>> CliRig::clocks() const
{
    QMutexLocker lock(&m_mutex);
    return m_clocks;
}

CliRig::Run CliRig::run(const QStringList &args)
{
    LineSink out, err;
    out.onLine = onOut;
    err.onLine = onErr;
    CliOutput output(&out, &err, outIsTerminal, false, [this] { return columns; });
    CliEnvironment env(output);
    env.linkSeams = [this] { return seams(); };
    env.systemPorts = m_catalogue;
    env.interrupted = &interrupted;
    env.catchStopSignals = [this] { stopSignalsCaught = true; };
    env.now = now;
    env.syncToDisk = syncToDisk;
    Run r;
    r.code = runCli(args, env);
    // Text goes out in the locale's encoding, as to a terminal.
    r.out = QTextCodec::codecForLocale()->toUnicode(out.written());
    r.err = QTextCodec::codecForLocale()->toUnicode(err.written());
    return r;
}
