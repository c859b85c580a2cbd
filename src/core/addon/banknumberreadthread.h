#pragma once
// The reader of a number item of the memory banks.

#include "core/addon/bankthread.h"
#include "core/addon/membankio.h"

struct BankItem;

// Reads a number item's bytes, most significant first: the worker of every
// number row of the item table that is read by a worker.
class BankNumberReadThread : public BankThread
{
    Q_OBJECT
public:
    BankNumberReadThread(UARTSerial &link, const BankItem &item, QObject *parent = nullptr);

    // Final once the report is out; read it after the thread has finished.
    quint64 readResult() const { return ReadResult; }

protected:
    BankOutcome exchange() override;

private:
    const MemBankIO::BankNumber m_item;
    quint64 ReadResult = 0;
};
