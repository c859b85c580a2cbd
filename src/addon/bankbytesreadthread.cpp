/*
 * Reads a run of bytes on the worker thread: run() calls exchange(), which fills ReadResult and
 * returns the outcome to report.
 */
#include "addon/bankbytesreadthread.h"

#include "addon/membankio.h"

BankBytesReadThread::BankBytesReadThread(UARTSerial &link, int bank, int first, int count,
                                         QObject *parent)
    : BankThread(link, parent), m_bank(bank), m_first(first), m_count(count)
{
}

BankOutcome BankBytesReadThread::exchange()
{
    return MemBankIO::readBytes(CurrentSerial, m_bank, m_first, m_count, &ReadResult, stopFn());
}
