/*
 * Reads the current-time blocks of one driver family on a worker thread, reporting each before the
 * next is read.
 */
#include "core/addon/threadreadclocurretntime.h"

#include "core/addon/clobank.h"

ThreadReadCLOCurretnTime::ThreadReadCLOCurretnTime(UARTSerial &link, int family,
                                                   QObject *parent)
    : QThread(parent), CurrentSerial(link), m_family(family)
{
}

void ThreadReadCLOCurretnTime::run()
{
    const auto stop = [this] { return isInterruptionRequested(); };
    for (int block : CloBank::currentTimeBlocks(m_family)) {
        quint32 seconds = 0;
        const bool ok = CloBank::readCurrentTime(CurrentSerial, block, &seconds, stop);
        // Tested before ok, so that a read cut short by the interruption is not reported as a
        // failure.
        if (isInterruptionRequested())
            return;
        if (!ok) {
            emit SigReadResultType(BankAccess::Failed, 0);
            return;
        }
        // Blocks count from 1 and codes from 0, so block 3 is reported as code 2.
        emit SigReadResultType(block - 1, seconds);
    }
}
