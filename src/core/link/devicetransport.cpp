/*
 * Runs blocking calls on a byte device in a private thread. The constructor starts the thread and
 * puts a context object in it; a subclass makes the device there and hands it over, and reads and
 * waits then enter that thread through inIoThread(). The open and error flags are atomics, so
 * callers read them directly.
 */
#include "core/link/devicetransport.h"

#include <QElapsedTimer>
#include <QIODevice>

namespace {
// The longest wait for written bytes to leave, and one step of it.
constexpr int WrittenWaitMs = 2000;
constexpr int WrittenStepMs = 100;
} // namespace

DeviceTransport::DeviceTransport(const QString &threadName)
{
    m_thread.setObjectName(threadName);
    // Made without a parent, because Qt does not move an object that has one to another thread.
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

DeviceTransport::~DeviceTransport()
{
    stopIo();
}

void DeviceTransport::adoptDevice(QIODevice *device)
{
    m_device = device;
}

void DeviceTransport::stopIo()
{
    // The base destructor calls this again after a subclass has; the ended thread makes that
    // second call do nothing.
    if (!m_thread.isRunning())
        return;
    // The device and the context live in this thread, so they are deleted here while its event
    // loop still runs, before quit().
    inIoThread([this] {
        delete m_device;
        m_device = nullptr;
        delete m_context;
        m_context = nullptr;
        return 0;
    });
    m_thread.quit();
    m_thread.wait();
}

bool DeviceTransport::isOpen() const
{
    return m_open;
}

bool DeviceTransport::hasError() const
{
    return m_error;
}

Transport::OpenFailure DeviceTransport::openFailure() const
{
    return m_openFailure;
}

QString DeviceTransport::openFailureText() const
{
    return m_openFailureText;
}

void DeviceTransport::pollInput()
{
    if (!deviceOpen())
        return;
    m_device->waitForReadyRead(0);
    afterWait();
}

bool DeviceTransport::waitWritten()
{
    return inIoThread([this] {
        if (!deviceOpen())
            return false;
        QElapsedTimer t;
        t.start();
        while (m_device->bytesToWrite() > 0 && deviceOpen()) {
            if (t.elapsed() > WrittenWaitMs)
                return false;
            // A step that runs out is no failure by itself; only afterWait() finding the device
            // gone ends the wait early.
            if (!m_device->waitForBytesWritten(WrittenStepMs) && !afterWait())
                return false;
        }
        return deviceOpen();
    });
}

bool DeviceTransport::discardInput()
{
    return inIoThread([this] {
        if (!deviceOpen())
            return false;
        pollInput();
        m_device->readAll();
        return deviceOpen();
    });
}

QByteArray DeviceTransport::readAvailable()
{
    return inIoThread([this] {
        if (!deviceOpen())
            return QByteArray();
        pollInput();
        return m_device->readAll();
    });
}

QByteArray DeviceTransport::readReply(int maxCount, char stopByte)
{
    const int timeout = m_readTimeout;
    return inIoThread([&] {
        QByteArray out;
        if (!deviceOpen())
            return out;
        QElapsedTimer since;
        since.start();
        while (out.size() < maxCount && deviceOpen()) {
            // Waits only on an empty buffer, since waitForReadyRead() waits for new data even when
            // unread bytes are there.
            if (m_device->bytesAvailable() == 0 && !m_device->waitForReadyRead(timeout)) {
                afterWait();
                break;
            }
            char c;
            if (m_device->read(&c, 1) != 1)
                break;
            out.append(c);
            // The stop byte is already in the result, and a time-out keeps the bytes read so far.
            if (c == stopByte || since.elapsed() >= timeout)
                break;
        }
        return out;
    });
}

void DeviceTransport::setReadTimeout(int ms)
{
    m_readTimeout = ms;
}

int DeviceTransport::readTimeout() const
{
    return m_readTimeout;
}
