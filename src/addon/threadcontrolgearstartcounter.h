#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the control gear start counter from memory bank 205.
class ThreadControlGearStartCounter : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadControlGearStartCounter(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::ControlGearBank, "startCounter"), parent)
    {
    }
};
