#include "core/link/serialtransport.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSerialPortInfo>

SerialTransport::SerialTransport() : DeviceTransport(QStringLiteral("serial-io"))
{
    inIoThread([this] {
        m_port = new QSerialPort;
        adoptDevice(m_port);
        QObject::connect(m_port, &QSerialPort::errorOccurred, context(),
                         [this](QSerialPort::SerialPortError e) {
                             if (e == QSerialPort::ResourceError)
                                 onResourceError();
                         });
        return 0;
    });
}

SerialTransport::~SerialTransport()
{
    stopIo();
}

// Runs in the I/O thread. QSerialPort reports a read that found no byte as a
// resource error: on Unix its read handler takes errno after read() returned
// 0 or -1, and EAGAIN maps to ResourceError like EIO and EBADF. A tool that
// answers within a millisecond makes that routine: the answer is taken by
// our own poll, and the event loop's read notification for it then reads a
// drained terminal. So a resource error ends the port only when the device is
// really gone: its device node vanished, its entry left the system's port
// list, or a write failed.
void SerialTransport::onResourceError()
{
    if (m_writing || deviceGone()) {
        noteError();
        return;
    }
    m_port->clearError();
}

// Runs in the I/O thread: true when what the port was opened on is no longer
// there. Only the checks that held at the open are made, so a port that never
// had a device node or a system entry (a pseudo-terminal has no entry; a
// Windows COM port no node) is judged by the other.
bool SerialTransport::deviceGone() const
{
    if (!m_devicePath.isEmpty() && !QFileInfo::exists(m_devicePath))
        return true;
    if (m_listed && !isListed(m_port->portName()))
        return true;
    return false;
}

// Whether the system lists a port by that name or device path.
bool SerialTransport::isListed(const QString &name)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports) {
        if (info.portName() == name || info.systemLocation() == name)
            return true;
    }
    return false;
}

// The device node a port name stands for, where the system has one: a path
// as given, or a bare name under /dev.
QString SerialTransport::devicePath(const QString &name)
{
    const QString path = QDir::isAbsolutePath(name) ? name : QStringLiteral("/dev/") + name;
    return QFileInfo::exists(path) ? path : QString();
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

// Runs in the I/O thread.
bool SerialTransport::deviceOpen() const
{
    return m_port->isOpen();
}

// Runs in the I/O thread: a wait that ran out is no fault of the port.
bool SerialTransport::afterWait()
{
    if (m_port->error() == QSerialPort::TimeoutError)
        m_port->clearError();
    return true;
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
        m_devicePath = devicePath(name);
        m_listed = isListed(name);
        if (!m_port->open(QIODevice::ReadWrite)) {
            noteOpenFailure(name);
            m_open = false;
            return false;
        }
        bool ok = m_port->setBaudRate(QSerialPort::Baud19200)
                  && m_port->setDataBits(QSerialPort::Data8)
                  && m_port->setParity(QSerialPort::NoParity)
                  && m_port->setStopBits(QSerialPort::OneStop)
                  && m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) {
            noteOpenFailure(name);
            m_port->close();
            m_open = false;
            return false;
        }
        m_open = true;
        return true;
    });
}

// Runs in the I/O thread, after a failed open: what the operator must fix.
// The serial-port layer reports a refused access and a port held by another
// program (its lock, or the device's exclusive mode) both as a permission
// error; only the device's own permissions tell them apart.
void SerialTransport::noteOpenFailure(const QString &name)
{
    const QSerialPort::SerialPortError error = m_port->error();
    m_openFailureText = m_port->errorString();
    const QFileInfo device(QDir::isAbsolutePath(name) ? name : QStringLiteral("/dev/") + name);
    const bool exists = !m_devicePath.isEmpty() || m_listed;
    if (error == QSerialPort::DeviceNotFoundError || !exists)
        m_openFailure = OpenFailure::NoSuchPort;
    else if (error == QSerialPort::PermissionError)
        m_openFailure = device.exists() && (!device.isReadable() || !device.isWritable())
                            ? OpenFailure::PermissionDenied
                            : OpenFailure::InUse;
    else if (device.exists() && (device.isFile() || device.isDir()))
        m_openFailure = OpenFailure::NotSerialDevice;
    else if (error == QSerialPort::UnsupportedOperationError
             || error == QSerialPort::UnknownError)
        m_openFailure = OpenFailure::NotSerialDevice;
    else
        m_openFailure = OpenFailure::Other;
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

bool SerialTransport::write(const QByteArray &bytes)
{
    return inIoThread([&] {
        if (!m_port->isOpen())
            return false;
        // A resource error while the frame goes out means the device is gone.
        m_writing = true;
        bool ok = m_port->write(bytes) == bytes.size();
        // Hand the bytes to the driver now; the caller's pause starts after this.
        if (ok)
            m_port->flush();
        m_writing = false;
        return ok && m_port->isOpen();
    });
}
