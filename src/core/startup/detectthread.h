#pragma once
// The detection dialog's worker: one driver detection run off the GUI thread.

#include <QThread>

class UARTSerial;

// Runs one detection and reports each outcome (a DetectOutcome as int) in turn.
class ThreadScalAllDrivers : public QThread
{
    Q_OBJECT
public:
    explicit ThreadScalAllDrivers(UARTSerial &serial, QObject *parent = nullptr);

signals:
    void SigState(int state);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
};
