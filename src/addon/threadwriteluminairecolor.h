#pragma once
// Memory-bank item worker.

#include "addon/bankbyteswritethread.h"
#include "addon/bankitems.h"
#include "addon/luminairebank.h"

// Writes the luminaire colour text block into memory bank 1.
class ThreadWriteLuminaireColor : public BankBytesWriteThread
{
    Q_OBJECT
public:
    // block: the whole text block, padding included.
    ThreadWriteLuminaireColor(UARTSerial &link, const QByteArray &block,
                              QObject *parent = nullptr)
        : BankBytesWriteThread(link, BankItems::item(LuminaireBank::Bank, "luminaireColour"),
                               block, parent)
    {
    }
};
