#pragma once
// A DALI interface tool behind a serial device server, reached over TCP.

#include "core/link/transport.h"

#include <QThread>
#include <atomic>

class QTcpSocket;

// A serial device server (or ser2net) in its raw TCP mode carries the tool's
// serial line byte for byte; its owner sets the line to 19200 8N1. The link
// sees the same primitives as for a local port, so frames, pauses and reply
// windows stay those of a serial port. Like the serial transport, the socket
// lives in a private I/O thread and every primitive runs there as a blocking
// call. A connection that drops is a device that vanished: hasError() turns
// true and the port is closed.
class TcpTransport : public Transport
{
public:
    static constexpr int ConnectTimeoutMs = 3000;

    TcpTransport();
    ~TcpTransport() override;

    // True for a port name of the form tcp://HOST:PORT (any case of "tcp").
    static bool isNetworkName(const QString &name);
    // Host and port of such a name; false when the name is not one.
    static bool parseName(const QString &name, QString *host, quint16 *port);

    bool open(const QString &name, int readTimeoutMs) override;
    void close() override;
    bool isOpen() const override;
    bool hasError() const override;
    // A name that is not tcp://HOST:PORT is "no such port"; a host that does
    // not answer or refuses gives the system's words for it.
    OpenFailure openFailure() const override;
    QString openFailureText() const override;
    bool waitWritten() override;
    bool discardInput() override;
    bool write(const QByteArray &bytes) override;
    QByteArray readAvailable() override;
    QByteArray readReply(int maxCount, char stopByte) override;
    void setReadTimeout(int ms) override;
    int readTimeout() const override;

private:
    template<typename F>
    auto inIoThread(F f) const;
    void pollInput();
    void noteError();

    QThread m_thread;
    QObject *m_context = nullptr; // lives in m_thread
    QTcpSocket *m_socket = nullptr; // created, used and destroyed in m_thread
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_error{false};
    std::atomic<int> m_readTimeout{500};
    OpenFailure m_openFailure = OpenFailure::Other; // I/O thread writes, at open
    QString m_openFailureText;
};
