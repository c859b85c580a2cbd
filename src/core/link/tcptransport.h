#pragma once
// A DALI interface tool behind a serial device server, reached over TCP.

#include "core/link/devicetransport.h"

class QTcpSocket;

// A serial device server (or ser2net) in its raw TCP mode carries the tool's
// serial line byte for byte; its owner sets the line to 19200 8N1. The link
// sees the same primitives as for a local port, so frames, pauses and reply
// windows stay those of a serial port. Like the serial port, the socket lives
// in the transport's I/O thread, and reading and the read time-out are those
// of every device transport. A connection that drops is a device that
// vanished: hasError() turns true and the port is closed.
class TcpTransport : public DeviceTransport
{
public:
    static constexpr int ConnectTimeoutMs = 3000;

    TcpTransport();
    ~TcpTransport() override;

    // True for a port name of the form tcp://HOST:PORT (any case of "tcp").
    static bool isNetworkName(const QString &name);
    // Host and port of such a name; false when the name is not one.
    static bool parseName(const QString &name, QString *host, quint16 *port);

    // A name that is not tcp://HOST:PORT fails as "no such port"; a host
    // that does not answer or refuses gives the system's words for it.
    bool open(const QString &name, int readTimeoutMs) override;
    void close() override;
    bool write(const QByteArray &bytes) override;

protected:
    bool deviceOpen() const override;
    bool afterWait() override;

private:
    void noteError();

    QTcpSocket *m_socket = nullptr; // created, used and destroyed in the I/O thread
};
