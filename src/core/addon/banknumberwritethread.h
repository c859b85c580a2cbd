#pragma once
// The writer of a number item of the memory banks.

#include "core/addon/bankthread.h"
#include "core/addon/membankio.h"

struct BankItem;

// Unlocks the bank and writes a number item's bytes: the worker of every
// writable number row of the item table that is written by a worker.
class BankNumberWriteThread : public BankThread
{
    Q_OBJECT
public:
    BankNumberWriteThread(UARTSerial &link, const BankItem &item, quint64 value,
                          QObject *parent = nullptr);

    quint64 writeData() const { return WriteData; }

protected:
    BankOutcome exchange() override;

private:
    const MemBankIO::BankNumber m_item;
    const quint64 WriteData;
};
