#pragma once
// Worker that reads the driver's GTIN from memory bank 0.

#include <QThread>

class UARTSerial;

// Reads the six GTIN bytes of bank 0, most significant first.
class ThreadReadGTIN : public QThread
{
    Q_OBJECT
public:
    explicit ThreadReadGTIN(UARTSerial &link, QObject *parent = nullptr);
    // Final once the report is out; read it after the thread has finished.
    quint64 result() const { return ReadGTIN; }

signals:
    // 0 on success, 65535 on a failed read.
    void SigReadResult(int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    quint64 ReadGTIN = 0;
};
