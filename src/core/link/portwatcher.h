#pragma once
// The port watcher: the list of the ports present, kept up to date.

#include "core/link/clock.h"
#include "core/link/portcatalogue.h"

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

// Polls the port catalogue every 0.2 s and raises ChangeState when the list
// of port names differs from the one it last reported. It only watches: the
// link decides what a change means, and the scan decides which ports to try.
class ThreadScanPortChange : public QThread
{
    Q_OBJECT
public:
    ThreadScanPortChange(std::shared_ptr<PortCatalogue> catalogue, std::shared_ptr<Clock> clock,
                         QObject *parent = nullptr);

    // The port names of the latest poll, as one consistent copy.
    QStringList currentList() const;
    // True once the first poll has listed the ports (the list may be empty).
    bool hasListed() const { return m_listed; }

    // The run flag: true while the watcher is to keep polling; clearing it
    // ends the loop after the current sleep.
    std::atomic<bool> FlagStopThread{true};

signals:
    void ChangeState();

protected:
    void run() override;

private:
    std::shared_ptr<PortCatalogue> m_catalogue;
    std::shared_ptr<Clock> m_clock;
    mutable QMutex m_listMutex;
    QStringList UARTListName;       // guarded by m_listMutex
    QStringList UARTBackupListName; // watcher thread only
    std::atomic<bool> m_listed{false};
};
