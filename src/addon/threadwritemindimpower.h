#pragma once
// Memory-bank item worker.

#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the power at minimum dim level into memory bank 1.
class ThreadWriteMinDimPower : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteMinDimPower(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(link, LuminaireBank::MinDimPower, value, parent)
    {
    }
};
