#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the luminaire manufacturer's GTIN from memory bank 1.
class ThreadReadLGTIN : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLGTIN(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(link, BankItems::number(LuminaireBank::Bank, "gtin"), parent)
    {
    }
};
