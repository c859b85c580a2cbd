#pragma once
// Worker that writes the five smart timer dim steps into bank 6.

#include <QList>
#include <QThread>

class UARTSerial;

// Writes the step counts, level bytes and fade times it was made with.
class ThreadWriteSTDData : public QThread
{
    Q_OBJECT
public:
    ThreadWriteSTDData(UARTSerial &link, const QList<int> &counts, const QList<int> &levelBytes,
                       const QList<int> &fades, QObject *parent = nullptr);

signals:
    // 0 written, 255 a wrong answer.
    void SigReadResultType(int result);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const QList<int> m_counts;
    const QList<int> m_levelBytes;
    const QList<int> m_fades;
};
