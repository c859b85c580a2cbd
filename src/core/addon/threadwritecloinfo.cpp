/*
 * Runs one write of the constant lumen steps on its own thread, from list copies taken at
 * construction, and emits the result last, unless an interruption was requested.
 */
#include "core/addon/threadwritecloinfo.h"

#include "core/addon/clobank.h"

ThreadWriteCLOInfo::ThreadWriteCLOInfo(UARTSerial &link, const QList<int> &times,
                                       const QList<int> &levelBytes, QObject *parent)
    : QThread(parent), CurrentSerial(link), m_times(times), m_levelBytes(levelBytes)
{
}

void ThreadWriteCLOInfo::run()
{
    const int result = CloBank::writeInfo(CurrentSerial, m_times, m_levelBytes,
                                          [this] { return isInterruptionRequested(); });
    if (isInterruptionRequested())
        return;
    emit SigReadResultType(result);
}
