#pragma once
// Reads a HEX firmware file on a worker thread for an update dialog.

#include "core/firmware/hexfile.h"

#include <QThread>

// Made for one file; reports once through sigReadResult. The dialog reads the
// result fields only after that signal has arrived.
class threadReadHexFile : public QThread
{
    Q_OBJECT
public:
    threadReadHexFile(const QString &path, quint32 windowStart, QObject *parent = nullptr);

    const QString FileAddr;
    QByteArray FlashApp;
    quint32 FlashAppSize = 0;
    quint32 FlashAppChecksum = 0;
    QByteArray FlashData;
    HexFile::Error error = HexFile::Error::None;

signals:
    void sigReadResult(bool ok);

protected:
    void run() override;

private:
    const quint32 m_windowStart;
};
