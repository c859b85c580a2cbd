#include "core/addon/banknumberwritethread.h"

BankNumberWriteThread::BankNumberWriteThread(UARTSerial &link,
                                             const MemBankIO::BankNumber &item, quint64 value,
                                             QObject *parent)
    : BankThread(link, parent), m_item(item), WriteData(value)
{
}

BankOutcome BankNumberWriteThread::exchange()
{
    return MemBankIO::writeNumber(CurrentSerial, m_item, WriteData, stopFn());
}
