#pragma once
// Worker base for reading one unsigned number from a memory bank.

#include "core/addon/bankthread.h"
#include "core/addon/membankio.h"

// Reads a number's bytes, most significant first; the named item workers derive from it.
class BankNumberReadThread : public BankThread
{
    Q_OBJECT
public:
    // Final once the report is out; read it after the thread has finished.
    quint64 readResult() const { return ReadResult; }

protected:
    BankNumberReadThread(UARTSerial &link, const MemBankIO::BankNumber &item, QObject *parent);
    BankOutcome exchange() override;

private:
    const MemBankIO::BankNumber m_item;
    quint64 ReadResult = 0;
};
