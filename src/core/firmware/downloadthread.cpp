/*
 * Runs the blocking transfer off the caller's thread, signalling each block's percentage and
 * finally the outcome.
 */
#include "core/firmware/downloadthread.h"


ThreadDownloadAppFLash::ThreadDownloadAppFLash(UARTSerial &link, const QByteArray &image,
                                               QObject *parent)
    : QThread(parent), CurrentSerial(link), FlashContent(image)
{
}

void ThreadDownloadAppFLash::run()
{
    m_result = FirmwareUpdate::transfer(CurrentSerial, FlashContent,
                                        [this](int percent) { emit sigUpdateProcess(percent); });
    // Every failure kind becomes false here; m_result, stored beforehand, keeps the reason.
    emit sigUpdateState(m_result == FirmwareUpdate::Result::Done);
}
