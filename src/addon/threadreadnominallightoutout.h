#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the nominal light output from memory bank 1.
class ThreadReadNominalLightOutout : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNominalLightOutout(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalLightOutput"), parent)
    {
    }
};
