#pragma once
// Memory-bank item worker.

#include "addon/bankbytesreadthread.h"
#include "addon/bankitems.h"
#include "addon/luminairebank.h"

// Reads the luminaire colour text block from memory bank 1.
class ThreadReadLuminaireColor : public BankBytesReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLuminaireColor(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(LuminaireBank::Bank, "luminaireColour"),
                              parent)
    {
    }
};
