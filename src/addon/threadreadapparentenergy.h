#pragma once
// Memory-bank item worker.

#include "addon/bankbytesreadthread.h"
#include "addon/bankitems.h"

// Reads the apparent energy with its scale byte from memory bank 203.
class ThreadReadApparentEnergy : public BankBytesReadThread
{
    Q_OBJECT
public:
    // Its result: the scale byte, then the value bytes.
    explicit ThreadReadApparentEnergy(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(203, "apparentEnergy"), parent)
    {
    }
};
