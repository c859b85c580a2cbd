#pragma once
// Memory-bank item worker.

#include "addon/bankbyteswritethread.h"
#include "addon/bankitems.h"
#include "addon/luminairebank.h"

// Writes the luminaire identification string block into memory bank 1.
class ThreadWriteLuminaireIDString : public BankBytesWriteThread
{
    Q_OBJECT
public:
    // block: the whole text block, padding included.
    ThreadWriteLuminaireIDString(UARTSerial &link, const QByteArray &block,
                                 QObject *parent = nullptr)
        : BankBytesWriteThread(
              link, BankItems::item(LuminaireBank::Bank, "luminaireIdentification"), block,
              parent)
    {
    }
};
