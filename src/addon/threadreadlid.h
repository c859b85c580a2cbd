#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the luminaire identification number from memory bank 1.
class ThreadReadLID : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLID(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "identification"), parent)
    {
    }
};
