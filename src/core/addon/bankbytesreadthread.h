#pragma once
// The reader of a run of memory-bank bytes.

#include "core/addon/bankthread.h"

#include <QVector>

struct BankItem;

// Reads an item's bytes in ascending order: the worker of every text-block
// and energy row of the item table.
class BankBytesReadThread : public BankThread
{
    Q_OBJECT
public:
    // Reads the item's whole width from its location.
    BankBytesReadThread(UARTSerial &link, const BankItem &item, QObject *parent = nullptr);

    // Final once the report is out; read it after the thread has finished.
    QVector<int> readResult() const { return ReadResult; }

protected:
    BankOutcome exchange() override;

private:
    const int m_bank;
    const int m_first;
    const int m_count;
    QVector<int> ReadResult;
};
