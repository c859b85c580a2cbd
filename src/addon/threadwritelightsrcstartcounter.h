#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/diagnosticsbanks.h"

// Writes the resettable light source start counter (low 24 bits) into bank 206.
class ThreadWriteLightSrcStartCounter : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLightSrcStartCounter(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "startCounterResettable"),
              value, parent)
    {
    }
};
