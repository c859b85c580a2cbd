/*
 * Parses one firmware image on a worker thread and leaves the result in public fields.
 */
#include "core/firmware/hexreaderthread.h"

threadReadHexFile::threadReadHexFile(const QString &path, quint32 windowStart, QObject *parent)
    : QThread(parent), FileAddr(path), m_windowStart(windowStart)
{
}

void threadReadHexFile::run()
{
    HexFile::Image image;
    error = HexFile::readFile(FileAddr, m_windowStart, &image);
    if (error == HexFile::Error::None) {
        FlashApp = image.app;
        FlashAppSize = image.appSize;
        FlashAppChecksum = image.checksum;
        FlashData = image.info;
    }
    // Emitted last, so the receiver finds the fields complete; a failed read sets only `error`.
    emit sigReadResult(error == HexFile::Error::None);
}
