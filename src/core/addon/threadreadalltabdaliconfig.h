#pragma once
// Worker of the configuration tab's Query button: reads every setting, the
// GTIN, the identification number and the status byte in turn.

#include "core/addon/daliconfig.h"

#include <QThread>

class UARTSerial;

// Reads the configuration tab's twenty steps in turn and reports each one.
class ThreadReadAllTabDALIConfig : public QThread
{
    Q_OBJECT
public:
    explicit ThreadReadAllTabDALIConfig(UARTSerial &link, QObject *parent = nullptr);

signals:
    // Step code 0 to 19 with the byte read at that step; 255 for a failed
    // step, which ends the run. The byte travels with its code: the run goes
    // on with the next step while the window handles this one.
    void SigReadResultType(int code, int ReadResult);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    // Its own copies of the query frames and of ENABLE DEVICE TYPE 6.
    const DaliConfig::AllTabFrames frames;
};
