#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberwritethread.h"
#include "addon/diagnosticsbanks.h"

// Writes the rated median useful light source starts (low 16 bits) into bank 207.
class ThreadWriteRatedUsefulLSrcStarts : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteRatedUsefulLSrcStarts(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(link,
                                BankItems::number(Diagnostics::LuminaireBank,
                                                  "ratedMedianUsefulLightSourceStarts"),
                                value, parent)
    {
    }
};
