/*
 * Keeps its own copy of the bytes; exchange() writes them from the item's location on, their
 * number setting the length of the run.
 */
#include "core/addon/bankbyteswritethread.h"

#include "core/addon/bankitems.h"
#include "core/addon/membankio.h"

BankBytesWriteThread::BankBytesWriteThread(UARTSerial &link, const BankItem &item,
                                           const QByteArray &bytes, QObject *parent)
    : BankThread(link, parent), m_bank(item.bank), m_first(item.location), WriteData(bytes)
{
}

BankOutcome BankBytesWriteThread::exchange()
{
    return MemBankIO::writeBytes(CurrentSerial, m_bank, m_first, WriteData, stopFn());
}
