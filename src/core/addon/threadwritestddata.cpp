/*
 * Hands its own copies of the step counts, level bytes and fade times to one bank write on a
 * worker thread, then reports the outcome's code.
 */
#include "core/addon/threadwritestddata.h"

#include "core/addon/stdbank.h"

ThreadWriteSTDData::ThreadWriteSTDData(UARTSerial &link, const QList<int> &counts,
                                       const QList<int> &levelBytes, const QList<int> &fades,
                                       QObject *parent)
    : QThread(parent), CurrentSerial(link), m_counts(counts), m_levelBytes(levelBytes),
      m_fades(fades)
{
}

void ThreadWriteSTDData::run()
{
    const BankOutcome outcome =
        StdBank::writeParameters(CurrentSerial, m_counts, m_levelBytes, m_fades,
                                 [this] { return isInterruptionRequested(); });
    // A stop request may have cut the write short, so no outcome is reported.
    if (isInterruptionRequested())
        return;
    emit SigReadResultType(outcome.code());
}
