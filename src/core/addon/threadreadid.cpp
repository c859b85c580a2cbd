#include "core/addon/threadreadid.h"

#include "core/addon/daliconfig.h"
#include "core/link/uartdrv.h"

ThreadReadID::ThreadReadID(UARTSerial &link, QObject *parent)
    : QThread(parent), CurrentSerial(link)
{
}

void ThreadReadID::run()
{
    const int result =
        DaliConfig::readBank0Number(CurrentSerial, DaliConfig::Identification, &ReadID,
                                    [this] { return isInterruptionRequested(); });
    // A read stopped because its window closed reports to no one.
    if (isInterruptionRequested())
        return;
    emit SigReadResult(result);
}
