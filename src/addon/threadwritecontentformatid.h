#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the content format ID into memory bank 1.
class ThreadWriteContentFormatID : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteContentFormatID(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "contentFormatId"), value, parent)
    {
    }
};
