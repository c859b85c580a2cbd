/*
 * Polls the port catalogue in a thread of its own: it sleeps, lists the names, stores them under
 * the mutex for other threads, and signals when they differ from the last list it signalled.
 */
#include "core/link/portwatcher.h"

#include <QMutexLocker>

namespace {
constexpr int WatchIntervalMs = 200;
}

ThreadScanPortChange::ThreadScanPortChange(std::shared_ptr<PortCatalogue> catalogue,
                                           std::shared_ptr<Clock> clock, QObject *parent)
    : QThread(parent), m_catalogue(std::move(catalogue)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("port-watcher"));
}

QStringList ThreadScanPortChange::currentList() const
{
    QMutexLocker lock(&m_listMutex);
    return UARTListName;
}

void ThreadScanPortChange::run()
{
    while (FlagStopThread) {
        m_clock->sleep(WatchIntervalMs);
        if (!FlagStopThread)
            break;
        QStringList list;
        const QList<PortInfo> ports = m_catalogue->ports();
        for (const PortInfo &p : ports)
            list.append(p.name);
        {
            QMutexLocker lock(&m_listMutex);
            UARTListName = list;
        }
        // An empty first poll equals the empty backup list and raises no signal, so this flag
        // alone shows that it happened.
        m_listed = true;
        if (list != UARTBackupListName) {
            UARTBackupListName = list;
            emit ChangeState();
        }
    }
}
