#pragma once
// Worker that reads the driver's identification number from memory bank 0.

#include <QThread>

class UARTSerial;

// Reads the eight identification-number bytes of bank 0, most significant first.
class ThreadReadID : public QThread
{
    Q_OBJECT
public:
    explicit ThreadReadID(UARTSerial &link, QObject *parent = nullptr);
    // Final once the report is out; read it after the thread has finished.
    quint64 result() const { return ReadID; }

signals:
    // 0 on success, 65535 on a failed read.
    void SigReadResult(int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    quint64 ReadID = 0;
};
