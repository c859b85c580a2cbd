#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the luminaire identification number into memory bank 1.
class ThreadWriteLID : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLID(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "identification"), value, parent)
    {
    }
};
