#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the light source on time from memory bank 206.
class ThreadReadLightSourceOnTime : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceOnTime(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "onTime"), parent)
    {
    }
};
