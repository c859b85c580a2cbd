#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the light source start counter from memory bank 206.
class ThreadReadLightSourceStartCounter : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceStartCounter(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "startCounter"), parent)
    {
    }
};
