#pragma once
// The writer of a run of memory-bank bytes.

#include "core/addon/bankthread.h"

#include <QByteArray>

struct BankItem;

// Unlocks the bank and writes a run of bytes in ascending order: the worker
// of every writable text-block row of the item table.
class BankBytesWriteThread : public BankThread
{
    Q_OBJECT
public:
    // Writes the bytes from the item's location on.
    BankBytesWriteThread(UARTSerial &link, const BankItem &item, const QByteArray &bytes,
                         QObject *parent = nullptr);

    QByteArray writeData() const { return WriteData; }

protected:
    BankOutcome exchange() override;

private:
    const int m_bank;
    const int m_first;
    const QByteArray WriteData;
};
