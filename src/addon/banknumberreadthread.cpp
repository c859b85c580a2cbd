/*
 * Reads one multi-byte number on the worker thread; the report carries only the result code, the
 * value stays in ReadResult.
 */
#include "addon/banknumberreadthread.h"

BankNumberReadThread::BankNumberReadThread(UARTSerial &link, const MemBankIO::BankNumber &item,
                                           QObject *parent)
    : BankThread(link, parent), m_item(item)
{
}

int BankNumberReadThread::exchange()
{
    // Cleared first, so a failed or stopped read leaves 0.
    ReadResult = 0;
    quint64 number = 0;
    const int result = MemBankIO::readNumber(CurrentSerial, m_item, &number, stopFn());
    if (result == MemBankIO::Done)
        ReadResult = number;
    return result;
}
