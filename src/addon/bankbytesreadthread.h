#pragma once
// Worker base for reading a run of memory-bank bytes.

#include "addon/bankthread.h"

#include <QVector>

// Reads a run of bytes in ascending order; the text-block and energy workers derive from it.
class BankBytesReadThread : public BankThread
{
    Q_OBJECT
public:
    // Final once the report is out; read it after the thread has finished.
    QVector<int> readResult() const { return ReadResult; }

protected:
    BankBytesReadThread(UARTSerial &link, int bank, int first, int count, QObject *parent);
    BankOutcome exchange() override;

private:
    const int m_bank;
    const int m_first;
    const int m_count;
    QVector<int> ReadResult;
};
