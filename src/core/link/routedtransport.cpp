/*
 * Chooses between a serial and a TCP transport by the form of the port name and passes calls on to
 * the chosen one. open() makes the transport of a kind on first need and sets it active; the other
 * calls fetch that pointer under the mutex and use it unlocked. Before the first open() there is
 * no active transport, so they return failure, empty data or a default.
 */
#include "core/link/routedtransport.h"

#include "core/link/serialtransport.h"
#include "core/link/tcptransport.h"

#include <QMutexLocker>

RoutedTransport::RoutedTransport() = default;
RoutedTransport::~RoutedTransport() = default;

Transport *RoutedTransport::active() const
{
    // The pointer stays usable after the unlock, since a transport once made is kept until this
    // object is destroyed.
    QMutexLocker lock(&m_mutex);
    return m_active;
}

QString RoutedTransport::portName() const
{
    QMutexLocker lock(&m_mutex);
    return m_name;
}

bool RoutedTransport::open(const QString &name, int readTimeoutMs)
{
    Transport *next = nullptr;
    Transport *previous = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        previous = m_active;
        if (TcpTransport::isNetworkName(name)) {
            if (!m_network)
                m_network = std::make_unique<TcpTransport>();
            next = m_network.get();
        } else {
            if (!m_serial)
                m_serial = std::make_unique<SerialTransport>();
            next = m_serial.get();
        }
        // Set before the open is tried, so after a failure openFailure() and openFailureText() ask
        // the transport that failed.
        m_active = next;
        m_name = name;
        m_readTimeout = readTimeoutMs;
    }
    // Only one port is open at a time, as with a single serial port.
    if (previous && previous != next)
        previous->close();
    return next->open(name, readTimeoutMs);
}

void RoutedTransport::close()
{
    if (Transport *t = active())
        t->close();
}

bool RoutedTransport::isOpen() const
{
    Transport *t = active();
    return t && t->isOpen();
}

bool RoutedTransport::hasError() const
{
    Transport *t = active();
    return t && t->hasError();
}

Transport::OpenFailure RoutedTransport::openFailure() const
{
    Transport *t = active();
    return t ? t->openFailure() : OpenFailure::Other;
}

QString RoutedTransport::openFailureText() const
{
    Transport *t = active();
    return t ? t->openFailureText() : QString();
}

bool RoutedTransport::waitWritten()
{
    Transport *t = active();
    return t && t->waitWritten();
}

bool RoutedTransport::discardInput()
{
    Transport *t = active();
    return t && t->discardInput();
}

bool RoutedTransport::write(const QByteArray &bytes)
{
    Transport *t = active();
    return t && t->write(bytes);
}

QByteArray RoutedTransport::readAvailable()
{
    Transport *t = active();
    return t ? t->readAvailable() : QByteArray();
}

QByteArray RoutedTransport::readReply(int maxCount, char stopByte)
{
    Transport *t = active();
    return t ? t->readReply(maxCount, stopByte) : QByteArray();
}

void RoutedTransport::setReadTimeout(int ms)
{
    Transport *t = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        m_readTimeout = ms;
        t = m_active;
    }
    if (t)
        t->setReadTimeout(ms);
}

int RoutedTransport::readTimeout() const
{
    QMutexLocker lock(&m_mutex);
    // Until a port is first opened this is the stored value, 500 or the last setReadTimeout().
    return m_active ? m_active->readTimeout() : m_readTimeout;
}
