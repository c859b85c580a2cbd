#pragma once
// Worker threads of the main windows: the read-all at opening and the
// output-current programming.

#include "core/driver/driverops.h"

#include <QThread>

class UARTSerial;

// Reads the driver's settings step by step after the window opens; each
// step is reported with its value and its result code. A failed step
// (DriverOps::ReadNotDone, value 65535) ends the run.
class ThreadReadAllInfo : public QThread
{
    Q_OBJECT
public:
    ThreadReadAllInfo(UARTSerial &link, DriverFamily family, QObject *parent = nullptr);

signals:
    // The result tells failure from value: a current of 65535 is a value.
    void SigReadState(int step, int value, int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const DriverFamily m_family;
};

// Programs the output current of one channel or all of them; reports 0 on
// success and 255 on failure.
class ThreadProgramOutputCurrent : public QThread
{
    Q_OBJECT
public:
    ThreadProgramOutputCurrent(UARTSerial &link, int channel, int current, int commState,
                               QObject *parent = nullptr);

signals:
    void SigState(int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const int ProgramChannel;
    const int ProgramCurrent;
    const int CommState;
};
