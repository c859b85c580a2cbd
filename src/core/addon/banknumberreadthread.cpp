#include "core/addon/banknumberreadthread.h"

BankNumberReadThread::BankNumberReadThread(UARTSerial &link, const MemBankIO::BankNumber &item,
                                           QObject *parent)
    : BankThread(link, parent), m_item(item)
{
}

BankOutcome BankNumberReadThread::exchange()
{
    ReadResult = 0;
    quint64 number = 0;
    const BankOutcome outcome = MemBankIO::readNumber(CurrentSerial, m_item, &number, stopFn());
    if (outcome.ok())
        ReadResult = number;
    return outcome;
}
