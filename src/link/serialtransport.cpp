/*
 * Drives a serial port from its own I/O thread while callers on other threads see plain blocking
 * calls. Each operation on the port is a lambda passed to inIoThread, which runs it there and
 * hands back its result, so calls from several threads queue up. A resource error closes the port
 * within that thread, and operations then return false or no bytes until open succeeds again.
 */
#include "serialtransport.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <type_traits>

template<typename F>
auto SerialTransport::inIoThread(F f) const
{
    using R = std::invoke_result_t<F>;
    // A blocking queued call to the current thread would deadlock, so code already there runs f
    // directly. The references captured below hold because the caller waits until f has returned.
    // R must be non-void, hence the lambdas that return 0.
    if (QThread::currentThread() == &m_thread || !m_context)
        return f();
    R result{};
    QMetaObject::invokeMethod(m_context, [&result, &f] { result = f(); },
                              Qt::BlockingQueuedConnection);
    return result;
}

SerialTransport::SerialTransport()
{
    m_thread.setObjectName(QStringLiteral("serial-io"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
    inIoThread([this] {
        m_port = new QSerialPort;
        QObject::connect(m_port, &QSerialPort::errorOccurred, m_context,
                         [this](QSerialPort::SerialPortError e) {
                             if (e == QSerialPort::ResourceError)
                                 noteError();
                         });
        return 0;
    });
}

SerialTransport::~SerialTransport()
{
    // Port and context are deleted in the thread they live in, and before quit(): the blocking
    // call returns only if that thread's event loop still runs.
    inIoThread([this] {
        delete m_port;
        m_port = nullptr;
        delete m_context;
        m_context = nullptr;
        return 0;
    });
    m_thread.quit();
    m_thread.wait();
}

// Runs in the I/O thread: the device went away or failed; the port is closed
// so the port watcher notices, and every later primitive fails at once.
void SerialTransport::noteError()
{
    m_error = true;
    m_open = false;
    if (m_port->isOpen())
        m_port->close();
}

// Runs in the I/O thread: moves whatever the driver holds into the port's buffer.
void SerialTransport::pollInput()
{
    if (!m_port->isOpen())
        return;
    // A zero wait only collects what has arrived; a timeout is the normal result on a quiet line,
    // so that error is cleared.
    m_port->waitForReadyRead(0);
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
}

bool SerialTransport::open(const QString &name, int readTimeoutMs)
{
    m_readTimeout = readTimeoutMs;
    return inIoThread([&] {
        if (m_port->isOpen())
            m_port->close();
        m_error = false;
        m_port->clearError();
        m_port->setPortName(name);
        if (!m_port->open(QIODevice::ReadWrite)) {
            m_open = false;
            return false;
        }
        bool ok = m_port->setBaudRate(QSerialPort::Baud19200)
                  && m_port->setDataBits(QSerialPort::Data8)
                  && m_port->setParity(QSerialPort::NoParity)
                  && m_port->setStopBits(QSerialPort::OneStop)
                  && m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) {
            m_port->close();
            m_open = false;
            return false;
        }
        m_open = true;
        return true;
    });
}

void SerialTransport::close()
{
    inIoThread([this] {
        if (m_port->isOpen())
            m_port->close();
        m_open = false;
        return 0;
    });
}

bool SerialTransport::isOpen() const
{
    return m_open;
}

bool SerialTransport::hasError() const
{
    return m_error;
}

bool SerialTransport::waitWritten()
{
    return inIoThread([this] {
        if (!m_port->isOpen())
            return false;
        QElapsedTimer t;
        t.start();
        while (m_port->bytesToWrite() > 0 && m_port->isOpen()) {
            // One wait lasts at most 100 ms, and after a timeout the loop tries again until 2000
            // ms have passed, about 20 tries. If the port closes meanwhile, the loop ends and the
            // result is false.
            if (t.elapsed() > 2000 || !m_port->waitForBytesWritten(100)) {
                if (m_port->error() == QSerialPort::TimeoutError)
                    m_port->clearError();
                if (t.elapsed() > 2000)
                    return false;
            }
        }
        return m_port->isOpen();
    });
}

bool SerialTransport::discardInput()
{
    return inIoThread([this] {
        if (!m_port->isOpen())
            return false;
        // Bytes still in the driver are fetched first, or they would turn up in the next reply.
        pollInput();
        m_port->readAll();
        return m_port->isOpen();
    });
}

bool SerialTransport::write(const QByteArray &bytes)
{
    return inIoThread([&] {
        if (!m_port->isOpen())
            return false;
        if (m_port->write(bytes) != bytes.size())
            return false;
        // Hand the bytes to the driver now; the caller's pause starts after this.
        m_port->flush();
        return m_port->isOpen();
    });
}

QByteArray SerialTransport::readAvailable()
{
    return inIoThread([this] {
        if (!m_port->isOpen())
            return QByteArray();
        pollInput();
        return m_port->readAll();
    });
}

QByteArray SerialTransport::readReply(int maxCount, char stopByte)
{
    const int timeout = m_readTimeout;
    return inIoThread([&] {
        QByteArray out;
        if (!m_port->isOpen())
            return out;
        QElapsedTimer since;
        since.start();
        while (out.size() < maxCount && m_port->isOpen()) {
            if (m_port->bytesAvailable() == 0 && !m_port->waitForReadyRead(timeout)) {
                if (m_port->error() == QSerialPort::TimeoutError)
                    m_port->clearError();
                break;
            }
            char c;
            // Read singly, so that bytes after stopByte stay buffered for the next call.
            if (m_port->read(&c, 1) != 1)
                break;
            out.append(c);
            // The timeout limits each wait, while the total is checked only after a byte. With 100
            // ms, a byte at 90 ms lets the loop go on, and one more arriving by 190 ms is still
            // kept.
            if (c == stopByte || since.elapsed() >= timeout)
                break;
        }
        return out;
    });
}

void SerialTransport::setReadTimeout(int ms)
{
    m_readTimeout = ms;
}

int SerialTransport::readTimeout() const
{
    return m_readTimeout;
}
