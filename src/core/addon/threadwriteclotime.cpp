/*
 * Writes the CLO current times on a worker thread and reports the outcome's code as its last act;
 * once an interruption is requested it ends without a report.
 */
#include "core/addon/threadwriteclotime.h"

#include "core/addon/clobank.h"

ThreadWriteCLOTime::ThreadWriteCLOTime(UARTSerial &link, const QList<quint32> &values,
                                       int family, QObject *parent)
    : QThread(parent), CurrentSerial(link), m_values(values), m_family(family)
{
}

void ThreadWriteCLOTime::run()
{
    const BankOutcome outcome =
        CloBank::writeCurrentTimes(CurrentSerial, m_values, m_family,
                                   [this] { return isInterruptionRequested(); });
    if (isInterruptionRequested())
        return;
    emit SigReadResultType(outcome.code());
}
