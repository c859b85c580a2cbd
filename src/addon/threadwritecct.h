#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the correlated colour temperature into memory bank 1.
class ThreadWriteCCT : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteCCT(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "cct"), value, parent)
    {
    }
};
