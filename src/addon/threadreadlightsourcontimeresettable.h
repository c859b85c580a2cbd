#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the resettable light source on time from memory bank 206.
class ThreadReadLightSourcOnTimeResettable : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourcOnTimeResettable(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "onTimeResettable"), parent)
    {
    }
};
