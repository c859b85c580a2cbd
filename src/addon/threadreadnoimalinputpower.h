#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the nominal input power from memory bank 1.
class ThreadReadNoimalInputPower : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNoimalInputPower(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalInputPower"), parent)
    {
    }
};
