/*
 * Performs one number read on the worker's own thread, from an item converted once at
 * construction.
 */
#include "core/addon/banknumberreadthread.h"

#include "core/addon/bankitems.h"

BankNumberReadThread::BankNumberReadThread(UARTSerial &link, const BankItem &item,
                                           QObject *parent)
    : BankThread(link, parent), m_item(BankItems::number(item))
{
}

BankOutcome BankNumberReadThread::exchange()
{
    // A failed or stopped read leaves 0 here, not a partial number.
    ReadResult = 0;
    quint64 number = 0;
    const BankOutcome outcome = MemBankIO::readNumber(CurrentSerial, m_item, &number, stopFn());
    if (outcome.ok())
        ReadResult = number;
    return outcome;
}
