/*
 * Writes the number fixed at construction on the worker's own thread and hands the outcome back to
 * run(), which reports it.
 */
#include "core/addon/banknumberwritethread.h"

#include "core/addon/bankitems.h"

BankNumberWriteThread::BankNumberWriteThread(UARTSerial &link, const BankItem &item,
                                             quint64 value, QObject *parent)
    : BankThread(link, parent), m_item(BankItems::number(item)), WriteData(value)
{
}

BankOutcome BankNumberWriteThread::exchange()
{
    return MemBankIO::writeNumber(CurrentSerial, m_item, WriteData, stopFn());
}
