#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the correlated colour temperature from memory bank 1.
class ThreadReadCCT : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadCCT(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(link, BankItems::number(LuminaireBank::Bank, "cct"), parent)
    {
    }
};
