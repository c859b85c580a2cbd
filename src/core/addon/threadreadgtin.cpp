#include "core/addon/threadreadgtin.h"

#include "core/addon/daliconfig.h"
#include "core/link/uartdrv.h"

ThreadReadGTIN::ThreadReadGTIN(UARTSerial &link, QObject *parent)
    : QThread(parent), CurrentSerial(link)
{
}

void ThreadReadGTIN::run()
{
    const int result = DaliConfig::readBank0Number(CurrentSerial, DaliConfig::Gtin, &ReadGTIN,
                                                   [this] { return isInterruptionRequested(); });
    // A read stopped because its window closed reports to no one.
    if (isInterruptionRequested())
        return;
    emit SigReadResult(result);
}
