#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the power at minimum dim level into memory bank 1.
class ThreadWriteMinDimPower : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteMinDimPower(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "minimumDimPower"), value, parent)
    {
    }
};
