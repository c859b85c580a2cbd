#pragma once
// Memory-bank item worker.

#include "addon/bankbytesreadthread.h"
#include "addon/bankitems.h"

// Reads the active energy with its scale byte from memory bank 202.
class ThreadReadActiveEnergy : public BankBytesReadThread
{
    Q_OBJECT
public:
    // Its result: the scale byte, then the value bytes.
    explicit ThreadReadActiveEnergy(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(202, "activeEnergy"), parent)
    {
    }
};
