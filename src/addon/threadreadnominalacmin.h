#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the nominal minimum AC mains voltage from memory bank 1.
class ThreadReadNominalACMin : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNominalACMin(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMinAcMainsVoltage"), parent)
    {
    }
};
