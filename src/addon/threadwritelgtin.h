#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the luminaire manufacturer's GTIN into memory bank 1.
class ThreadWriteLGTIN : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLGTIN(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "gtin"), value, parent)
    {
    }
};
