/*
 * Runs a verified byte write on the worker thread: exchange() hands the stored range to
 * writeBytes, whose result becomes the worker's report.
 */
#include "addon/bankbyteswritethread.h"

#include "addon/membankio.h"

BankBytesWriteThread::BankBytesWriteThread(UARTSerial &link, int bank, int first,
                                           const QByteArray &bytes, QObject *parent)
    : BankThread(link, parent), m_bank(bank), m_first(first), WriteData(bytes)
{
}

BankOutcome BankBytesWriteThread::exchange()
{
    return MemBankIO::writeBytes(CurrentSerial, m_bank, m_first, WriteData, stopFn());
}
