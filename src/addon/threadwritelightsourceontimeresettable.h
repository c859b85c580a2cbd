#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/diagnosticsbanks.h"

// Writes the resettable light source on time (low 32 bits) into bank 206.
class ThreadWriteLightSourceOnTimeResettable : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLightSourceOnTimeResettable(UARTSerial &link, quint64 value,
                                           QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "onTimeResettable"),
              value, parent)
    {
    }
};
