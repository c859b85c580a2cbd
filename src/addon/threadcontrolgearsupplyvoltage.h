#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the control gear's external supply voltage from memory bank 205.
class ThreadControlGearSupplyVoltage : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadControlGearSupplyVoltage(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::ControlGearBank, "supplyVoltage"), parent)
    {
    }
};
