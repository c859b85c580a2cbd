/*
 * Turns the callbacks of one detection run into signals, emitted from the worker thread as each
 * outcome is reached.
 */
#include "core/startup/detectthread.h"

#include "core/startup/driverdetect.h"

ThreadScalAllDrivers::ThreadScalAllDrivers(UARTSerial &serial, QObject *parent)
    : QThread(parent), CurrentSerial(serial)
{
    setObjectName(QStringLiteral("driver-detection"));
}

void ThreadScalAllDrivers::run()
{
    DriverDetect::detect(CurrentSerial, [this](DetectOutcome outcome) {
        emit SigState(static_cast<int>(outcome));
    });
}
