#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the nominal maximum AC mains voltage into memory bank 1.
class ThreadWriteNominalMaxAC : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNominalMaxAC(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMaxAcMainsVoltage"), value,
              parent)
    {
    }
};
