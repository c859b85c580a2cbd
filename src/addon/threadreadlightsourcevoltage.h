#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the light source voltage from memory bank 206.
class ThreadReadLightSourceVoltage : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceVoltage(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "voltage"), parent)
    {
    }
};
