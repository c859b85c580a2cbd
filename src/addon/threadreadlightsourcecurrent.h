#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the light source current from memory bank 206.
class ThreadReadLightSourceCurrent : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceCurrent(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "current"), parent)
    {
    }
};
