#include "core/link/tcptransport.h"

#include "core/link/iothread.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpSocket>

#include <utility>

template<typename F>
auto TcpTransport::inIoThread(F f) const
{
    return runInIoThread(m_thread, m_context, std::move(f));
}

TcpTransport::TcpTransport()
{
    m_thread.setObjectName(QStringLiteral("tcp-io"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    inIoThread([this] {
        m_socket = new QTcpSocket;
        return 0;
    });
}

TcpTransport::~TcpTransport()
{
    inIoThread([this] {
        delete m_socket;
        m_socket = nullptr;
        delete m_context;
        m_context = nullptr;
        return 0;
    });
    m_thread.quit();
    m_thread.wait();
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

// Runs in the I/O thread: moves whatever the network holds into the socket's
// buffer, and notices a connection the other end has closed.
void TcpTransport::pollInput()
{
    if (!m_open)
        return;
    m_socket->waitForReadyRead(0);
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        noteError();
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

bool TcpTransport::isOpen() const
{
    return m_open;
}

bool TcpTransport::hasError() const
{
    return m_error;
}

Transport::OpenFailure TcpTransport::openFailure() const
{
    return inIoThread([this] { return m_openFailure; });
}

QString TcpTransport::openFailureText() const
{
    return inIoThread([this] { return m_openFailureText; });
}

bool TcpTransport::waitWritten()
{
    return inIoThread([this] {
        if (!m_open)
            return false;
        QElapsedTimer t;
        t.start();
        while (m_socket->bytesToWrite() > 0 && m_open) {
            m_socket->waitForBytesWritten(100);
            if (m_socket->state() != QAbstractSocket::ConnectedState) {
                noteError();
                return false;
            }
            if (t.elapsed() > 2000)
                return false;
        }
        return bool(m_open);
    });
}

bool TcpTransport::discardInput()
{
    return inIoThread([this] {
        if (!m_open)
            return false;
        pollInput();
        m_socket->readAll();
        return bool(m_open);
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

QByteArray TcpTransport::readAvailable()
{
    return inIoThread([this] {
        if (!m_open)
            return QByteArray();
        pollInput();
        return m_socket->readAll();
    });
}

QByteArray TcpTransport::readReply(int maxCount, char stopByte)
{
    const int timeout = m_readTimeout;
    return inIoThread([&] {
        QByteArray out;
        if (!m_open)
            return out;
        QElapsedTimer since;
        since.start();
        while (out.size() < maxCount && m_open) {
            if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(timeout)) {
                if (m_socket->state() != QAbstractSocket::ConnectedState)
                    noteError();
                break;
            }
            char c;
            if (m_socket->read(&c, 1) != 1)
                break;
            out.append(c);
            if (c == stopByte || since.elapsed() >= timeout)
                break;
        }
        return out;
    });
}

void TcpTransport::setReadTimeout(int ms)
{
    m_readTimeout = ms;
}

int TcpTransport::readTimeout() const
{
    return m_readTimeout;
}
