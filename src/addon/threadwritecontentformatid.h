#pragma once
// Memory-bank item worker.

#include "addon/banknumberwritethread.h"
#include "addon/luminairebank.h"

// Writes the content format ID into memory bank 1.
class ThreadWriteContentFormatID : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteContentFormatID(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(link, LuminaireBank::ContentFormatId, value, parent)
    {
    }
};
