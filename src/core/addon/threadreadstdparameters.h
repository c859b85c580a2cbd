#pragma once
// Worker that reads the five smart timer dim steps from bank 6.

#include <QThread>

class UARTSerial;

// Reads each step's time, level and fade time in turn.
class ThreadReadSTDParameters : public QThread
{
    Q_OBJECT
public:
    explicit ThreadReadSTDParameters(UARTSerial &link, QObject *parent = nullptr);

signals:
    // Code 0..14 with the byte read for it (StdBank::parameterLocation); 255
    // at a failed read, which ends the run.
    void SigReadResultType(int code, int value);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
};
