#pragma once
// Erases the driver's application flash and downloads a new image on a worker thread.

#include <QByteArray>
#include <QThread>

class UARTSerial;

// Holds the tool link for its whole run, so it is the link's only user
// meanwhile; keeps its own copy of the image.
class ThreadDownloadAppFLash : public QThread
{
    Q_OBJECT
public:
    ThreadDownloadAppFLash(UARTSerial &link, const QByteArray &image, QObject *parent = nullptr);

    // The result it reported; read it only once the thread has finished.
    bool downloaded() const { return m_downloaded; }

signals:
    void sigUpdateProcess(int percent);
    void sigUpdateState(bool ok);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const QByteArray FlashContent;
    bool m_downloaded = false;
};
