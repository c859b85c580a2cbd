#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the nominal input power into memory bank 1.
class ThreadWriteNoimalInputPower : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNoimalInputPower(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalInputPower"), value, parent)
    {
    }
};
