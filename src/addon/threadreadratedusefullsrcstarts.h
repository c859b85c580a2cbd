#pragma once
// Memory-bank item worker.

#include "addon/bankitems.h"
#include "addon/banknumberreadthread.h"
#include "addon/diagnosticsbanks.h"

// Reads the rated median useful light source starts from memory bank 207.
class ThreadReadRatedUsefulLSrcStarts : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadRatedUsefulLSrcStarts(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(link,
                               BankItems::number(Diagnostics::LuminaireBank,
                                                 "ratedMedianUsefulLightSourceStarts"),
                               parent)
    {
    }
};
