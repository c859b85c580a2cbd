#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the power at minimum dim level from memory bank 1.
class ThreadReadMinDimPower : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadMinDimPower(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "minimumDimPower"), parent)
    {
    }
};
