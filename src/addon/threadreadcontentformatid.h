#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/luminairebank.h"

// Reads the content format ID from memory bank 1.
class ThreadReadContentFormatID : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadContentFormatID(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "contentFormatId"), parent)
    {
    }
};
