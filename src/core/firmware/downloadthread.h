#pragma once
// Erases the driver's application flash and downloads a new image on a worker thread.

#include "core/firmware/firmwareupdate.h"

#include <QByteArray>
#include <QThread>

class UARTSerial;

// Holds the tool link for its whole run, so it is the link's only user
// meanwhile; keeps its own copy of the image. A failed download is followed,
// still on this thread, by the recovery of the line (FirmwareUpdate::transfer).
class ThreadDownloadAppFLash : public QThread
{
    Q_OBJECT
public:
    ThreadDownloadAppFLash(UARTSerial &link, const QByteArray &image, QObject *parent = nullptr);

    // The result it reported; read it only once the thread has finished.
    bool downloaded() const { return m_result == FirmwareUpdate::Result::Done; }
    // Why it failed (Done when it did not); read it only once it has finished.
    FirmwareUpdate::Result result() const { return m_result; }

signals:
    void sigUpdateProcess(int percent);
    void sigUpdateState(bool ok);

protected:
    void run() override;

private:
    UARTSerial &CurrentSerial;
    const QByteArray FlashContent;
    FirmwareUpdate::Result m_result = FirmwareUpdate::Result::DownloadFailed;
};
