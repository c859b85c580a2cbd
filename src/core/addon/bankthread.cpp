#include "core/addon/bankthread.h"

BankThread::BankThread(UARTSerial &link, QObject *parent) : QThread(parent), CurrentSerial(link)
{
}

void BankThread::run()
{
    const BankOutcome outcome = exchange();
    // A worker stopped because its window closed reports to no one.
    if (isInterruptionRequested())
        return;
    emit SigReadResultType(outcome.code());
}

BankAccess::StopFn BankThread::stopFn()
{
    return [this] { return isInterruptionRequested(); };
}
