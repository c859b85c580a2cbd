#pragma once
// One open serial port, as the tool link sees it.

#include <QByteArray>
#include <QString>

// The byte-level primitives the tool link needs of a serial port. The real one
// runs a QSerialPort in an I/O thread of its own; tests plug in the simulator.
// Every call is blocking and safe from any thread; the link's lock keeps
// exchanges from interleaving.
class Transport
{
public:
    virtual ~Transport() = default;

    // Opens the named port at 19200 baud, 8 data bits, no parity, 1 stop bit,
    // no flow control, with the given read time-out. Closes any port open before.
    virtual bool open(const QString &name, int readTimeoutMs) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // True after the device vanished or failed; the port is then closed.
    virtual bool hasError() const = 0;

    // Why the last open failed, so that an operator can be told what to fix.
    enum class OpenFailure { NoSuchPort, PermissionDenied, InUse, NotSerialDevice, Other };
    virtual OpenFailure openFailure() const { return OpenFailure::Other; }
    // The system's own words for the last failed open; may be empty.
    virtual QString openFailureText() const { return QString(); }

    // Waits until everything written so far has left the port.
    virtual bool waitWritten() = 0;
    // Throws away every byte received and not yet read.
    virtual bool discardInput() = 0;
    virtual bool write(const QByteArray &bytes) = 0;
    // Every byte waiting now, without blocking.
    virtual QByteArray readAvailable() = 0;
    // Reads byte by byte until maxCount bytes, a byte equal to stopByte, no
    // further byte within the read time-out, or the read time-out has passed
    // since the read began (checked after each byte).
    virtual QByteArray readReply(int maxCount, char stopByte) = 0;
    virtual void setReadTimeout(int ms) = 0;
    virtual int readTimeout() const = 0;
};
