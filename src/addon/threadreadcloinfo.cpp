/*
 * Reads the profile's step times and levels in code order, pausing before each read. Every value
 * is reported as it arrives, with its code; the first failed read reports Failed and ends the run.
 */
#include "addon/threadreadcloinfo.h"

#include "addon/clobank.h"
#include "link/uartdrv.h"

ThreadReadCLOInfo::ThreadReadCLOInfo(UARTSerial &link, QObject *parent)
    : QThread(parent), CurrentSerial(link)
{
}

void ThreadReadCLOInfo::run()
{
    for (int code = 0; code < CloBank::InfoCodes; ++code) {
        CurrentSerial.clock().sleep(CloBank::InfoReadPauseMs);
        // The window closed: stop between two exchanges, report nothing.
        if (isInterruptionRequested())
            return;
        const int value = CurrentSerial.ReadMemBank(CloBank::Bank, CloBank::infoLocation(code));
        // A stop can also arrive during the exchange, so the value just read is dropped.
        if (isInterruptionRequested())
            return;
        if (value == UARTSerial::ReadFailed) {
            emit SigReadResultType(CloBank::Failed, value);
            return;
        }
        emit SigReadResultType(code, value);
    }
}
