#pragma once
// Worker that reads the eight constant lumen output steps from bank 5.

#include <QThread>

class UARTSerial;

// Reads each step's time and level in turn, pausing before every read.
class ThreadReadCLOInfo : public QThread
{
    Q_OBJECT
public:
    explicit ThreadReadCLOInfo(UARTSerial &link, QObject *parent = nullptr);

signals:
    // Code 0..15 with the byte read for it (CloBank::infoLocation); 255 at a
    // failed read, which ends the run. The byte travels with its code, as the
    // run goes on while the window shows it.
    void SigReadResultType(int code, int value);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
};
