#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the resettable light source start counter from memory bank 206.
class ThreadLightSourceStartCounter : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadLightSourceStartCounter(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "startCounterResettable"),
              parent)
    {
    }
};
