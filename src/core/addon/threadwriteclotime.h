#pragma once
// Worker that writes (clears) the driver's CLO current times in bank 5.

#include <QList>
#include <QThread>

class UARTSerial;

// Writes one value into each current-time block the family keeps.
class ThreadWriteCLOTime : public QThread
{
    Q_OBJECT
public:
    // values[i] goes to block i + 1.
    ThreadWriteCLOTime(UARTSerial &link, const QList<quint32> &values, int family,
                       QObject *parent = nullptr);

signals:
    // 0 written, 255 a wrong answer.
    void SigReadResultType(int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const QList<quint32> m_values;
    const int m_family;
};
