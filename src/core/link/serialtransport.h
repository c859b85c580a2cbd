#pragma once
// The real transport: a QSerialPort kept in one I/O thread of its own.

#include "core/link/devicetransport.h"

class QSerialPort;

// A local serial port. It lives in the transport's I/O thread; reading and
// the read time-out are those of every device transport.
class SerialTransport : public DeviceTransport
{
public:
    SerialTransport();
    ~SerialTransport() override;

    bool open(const QString &name, int readTimeoutMs) override;
    void close() override;
    bool write(const QByteArray &bytes) override;

protected:
    bool deviceOpen() const override;
    bool afterWait() override;

private:
    void onResourceError();
    bool deviceGone() const;
    static bool isListed(const QString &name);
    static QString devicePath(const QString &name);
    void noteError();
    void noteOpenFailure(const QString &name);

    QSerialPort *m_port = nullptr; // created, used and destroyed in the I/O thread
    // What the open port stands on, for telling a vanished device from a
    // spurious error; I/O thread only.
    QString m_devicePath;
    bool m_listed = false;
    bool m_writing = false;
};
