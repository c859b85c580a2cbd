/*
 * Reads the StdBank parameters one location at a time on a worker thread, emitting each value with
 * its code as it arrives, so a receiver can hold partial results when a failed read ends the run.
 */
#include "addon/threadreadstdparameters.h"

#include "addon/stdbank.h"
#include "link/uartdrv.h"

ThreadReadSTDParameters::ThreadReadSTDParameters(UARTSerial &link, QObject *parent)
    : QThread(parent), CurrentSerial(link)
{
}

void ThreadReadSTDParameters::run()
{
    for (int code = 0; code < StdBank::ParameterCodes; ++code) {
        if (isInterruptionRequested())
            return;
        const int value =
            CurrentSerial.ReadMemBank(StdBank::Bank, StdBank::parameterLocation(code));
        // A stop may be requested while the read is under way; its value is then dropped.
        if (isInterruptionRequested())
            return;
        if (value == UARTSerial::ReadFailed) {
            emit SigReadResultType(StdBank::Failed, value);
            return;
        }
        emit SigReadResultType(code, value);
    }
}
