#pragma once
// Worker base for reading a run of memory-bank bytes.

#include "core/addon/bankthread.h"

#include <QVector>

struct BankItem;

// Reads a run of bytes in ascending order; the text-block and energy workers derive from it.
class BankBytesReadThread : public BankThread
{
    Q_OBJECT
public:
    // Final once the report is out; read it after the thread has finished.
    QVector<int> readResult() const { return ReadResult; }

protected:
    // Reads the item's whole width from its location.
    BankBytesReadThread(UARTSerial &link, const BankItem &item, QObject *parent);
    BankOutcome exchange() override;

private:
    const int m_bank;
    const int m_first;
    const int m_count;
    QVector<int> ReadResult;
};
