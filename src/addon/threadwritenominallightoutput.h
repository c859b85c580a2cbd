#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the nominal light output into memory bank 1.
class ThreadWriteNominalLightOutput : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNominalLightOutput(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalLightOutput"), value, parent)
    {
    }
};
