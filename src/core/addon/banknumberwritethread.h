#pragma once
// Worker base for writing one unsigned number into a memory bank.

#include "core/addon/bankthread.h"
#include "core/addon/membankio.h"

// Unlocks the bank and writes a number's bytes; the named item workers derive from it.
class BankNumberWriteThread : public BankThread
{
    Q_OBJECT
public:
    quint64 writeData() const { return WriteData; }

protected:
    BankNumberWriteThread(UARTSerial &link, const MemBankIO::BankNumber &item, quint64 value,
                          QObject *parent);
    BankOutcome exchange() override;

private:
    const MemBankIO::BankNumber m_item;
    const quint64 WriteData;
};
