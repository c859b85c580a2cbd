#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the nominal minimum AC mains voltage into memory bank 1.
class ThreadWriteNominalACMin : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNominalACMin(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMinAcMainsVoltage"), value,
              parent)
    {
    }
};
