#pragma once
// Worker that writes the eight constant lumen output steps into bank 5.

#include <QList>
#include <QThread>

class UARTSerial;

// Writes the step times and level bytes it was made with.
class ThreadWriteCLOInfo : public QThread
{
    Q_OBJECT
public:
    ThreadWriteCLOInfo(UARTSerial &link, const QList<int> &times, const QList<int> &levelBytes,
                       QObject *parent = nullptr);

signals:
    // 0 written, 254 the lists are not eight bytes each, 255 a wrong answer.
    void SigReadResultType(int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const QList<int> m_times;
    const QList<int> m_levelBytes;
};
