#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the control gear operating time from memory bank 205.
class ThreadControlGearOperatingTime : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadControlGearOperatingTime(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::ControlGearBank, "operatingTime"), parent)
    {
    }
};
