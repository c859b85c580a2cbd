/*
 * Copies the bank, location and width out of the item, which need not outlive the constructor, and
 * reads that run in exchange().
 */
#include "core/addon/bankbytesreadthread.h"

#include "core/addon/bankitems.h"
#include "core/addon/membankio.h"

BankBytesReadThread::BankBytesReadThread(UARTSerial &link, const BankItem &item,
                                         QObject *parent)
    : BankThread(link, parent), m_bank(item.bank), m_first(item.location), m_count(item.width)
{
}

BankOutcome BankBytesReadThread::exchange()
{
    return MemBankIO::readBytes(CurrentSerial, m_bank, m_first, m_count, &ReadResult, stopFn());
}
