#include "core/firmware/downloadthread.h"

#include "core/firmware/blprotocol.h"

ThreadDownloadAppFLash::ThreadDownloadAppFLash(UARTSerial &link, const QByteArray &image,
                                               QObject *parent)
    : QThread(parent), CurrentSerial(link), FlashContent(image)
{
}

void ThreadDownloadAppFLash::run()
{
    m_downloaded = Bootloader::download(CurrentSerial, FlashContent,
                                        [this](int percent) { emit sigUpdateProcess(percent); });
    emit sigUpdateState(m_downloaded);
}
