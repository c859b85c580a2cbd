#include "addon/bankthread.h"

BankThread::BankThread(UARTSerial &link, QObject *parent) : QThread(parent), CurrentSerial(link)
{
}

void BankThread::run()
{
    const int result = exchange();
    // A worker stopped because its window closed reports to no one.
    if (isInterruptionRequested())
        return;
    emit SigReadResultType(result);
}

MemBankIO::StopFn BankThread::stopFn()
{
    return [this] { return isInterruptionRequested(); };
}
