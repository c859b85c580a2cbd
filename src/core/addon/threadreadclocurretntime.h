#pragma once
// Worker that reads the driver's CLO current time of each channel from bank 5.

#include <QThread>

class UARTSerial;

// Reads the current-time blocks the family keeps, one after the other.
class ThreadReadCLOCurretnTime : public QThread
{
    Q_OBJECT
public:
    ThreadReadCLOCurretnTime(UARTSerial &link, int family, QObject *parent = nullptr);

signals:
    // Code 0, 1, 2 for block 1, 2, 3 with its seconds; 255 at a failed read,
    // which ends the run.
    void SigReadResultType(int code, quint32 seconds);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const int m_family;
};
