#include "core/link/tcptransport.h"

#include <QRegularExpression>
#include <QTcpSocket>

TcpTransport::TcpTransport() : DeviceTransport(QStringLiteral("tcp-io"))
{
    inIoThread([this] {
        m_socket = new QTcpSocket;
        adoptDevice(m_socket);
        return 0;
    });
}

TcpTransport::~TcpTransport()
{
    stopIo();
}

bool TcpTransport::isNetworkName(const QString &name)
{
    return name.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
}

bool TcpTransport::parseName(const QString &name, QString *host, quint16 *port)
{
    // tcp://HOST:PORT, where HOST may be a bracketed IPv6 address.
    static const QRegularExpression pattern(
        QStringLiteral("^tcp://(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+):([0-9]{1,5})$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = pattern.match(name.trimmed());
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const uint number = m.captured(2).toUInt(&ok);
    if (!ok || number == 0 || number > 65535)
        return false;
    QString h = m.captured(1);
    if (h.startsWith(QLatin1Char('[')))
        h = h.mid(1, h.size() - 2);
    if (host)
        *host = h;
    if (port)
        *port = quint16(number);
    return true;
}

// Runs in the I/O thread: the connection dropped or failed; every later
// primitive fails at once, as for a serial device that vanished.
void TcpTransport::noteError()
{
    if (m_open)
        m_error = true;
    m_open = false;
    m_socket->abort();
}

// Runs in the I/O thread.
bool TcpTransport::deviceOpen() const
{
    return m_open;
}

// Runs in the I/O thread: a wait that ran out is no fault of the connection,
// but one the other end has closed is a tool gone.
bool TcpTransport::afterWait()
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return true;
    noteError();
    return false;
}

bool TcpTransport::open(const QString &name, int readTimeoutMs)
{
    m_readTimeout = readTimeoutMs;
    QString host;
    quint16 port = 0;
    const bool valid = parseName(name, &host, &port);
    return inIoThread([&] {
        m_socket->abort();
        m_open = false;
        m_error = false;
        m_openFailure = OpenFailure::Other;
        m_openFailureText.clear();
        if (!valid) {
            m_openFailure = OpenFailure::NoSuchPort;
            return false;
        }
        m_socket->connectToHost(host, port);
        if (!m_socket->waitForConnected(ConnectTimeoutMs)) {
            m_openFailureText = m_socket->error() == QAbstractSocket::SocketTimeoutError
                                    ? QStringLiteral("no connection within %1 s")
                                          .arg(ConnectTimeoutMs / 1000)
                                    : m_socket->errorString();
            m_socket->abort();
            return false;
        }
        // Tool frames are three bytes, sent one at a time: no Nagle delay.
        // Keep-alive lets a device server that lost power show up as a
        // dropped connection even while the link is idle.
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        m_open = true;
        return true;
    });
}

void TcpTransport::close()
{
    inIoThread([this] {
        m_socket->abort();
        m_open = false;
        return 0;
    });
}

bool TcpTransport::write(const QByteArray &bytes)
{
    return inIoThread([&] {
        if (!m_open)
            return false;
        const bool ok = m_socket->write(bytes) == bytes.size();
        // Hand the bytes to the network now; the caller's pause starts after this.
        if (ok)
            m_socket->flush();
        if (!ok || m_socket->state() != QAbstractSocket::ConnectedState) {
            noteError();
            return false;
        }
        return true;
    });
}
