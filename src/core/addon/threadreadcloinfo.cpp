/*
 * Reads the lumen output steps on a worker thread, leaving the pauses, the stop checks and the
 * reporting to BankAccess::readReporting.
 */
#include "core/addon/threadreadcloinfo.h"

#include "core/addon/clobank.h"
#include "core/link/uartdrv.h"

ThreadReadCLOInfo::ThreadReadCLOInfo(UARTSerial &link, QObject *parent)
    : QThread(parent), CurrentSerial(link)
{
}

void ThreadReadCLOInfo::run()
{
    // Filled in code order, so that each reported code matches the location infoLocation gives for
    // it.
    QVector<int> locations;
    for (int code = 0; code < CloBank::InfoCodes; ++code)
        locations.append(CloBank::infoLocation(code));
    // The window closed: stop between two exchanges, report nothing.
    BankAccess::readReporting(
        CurrentSerial, CloBank::Bank, locations, [this] { return isInterruptionRequested(); },
        [this](int code, int value) { emit SigReadResultType(code, value); },
        CloBank::InfoReadPauseMs);
}
