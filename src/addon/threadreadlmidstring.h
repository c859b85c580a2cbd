#pragma once
// Memory-bank item worker.

#include "addon/bankbytesreadthread.h"
#include "addon/bankitems.h"
#include "addon/luminairebank.h"

// Reads the luminaire identification string block from memory bank 1.
class ThreadReadLMIDString : public BankBytesReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLMIDString(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(
              link, BankItems::item(LuminaireBank::Bank, "luminaireIdentification"), parent)
    {
    }
};
