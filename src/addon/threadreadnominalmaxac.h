#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the nominal maximum AC mains voltage from memory bank 1.
class ThreadReadNominalMaxAC : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNominalMaxAC(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMaxAcMainsVoltage"), parent)
    {
    }
};
