#pragma once
// What the serial and the network transport share: a byte device kept in an
// I/O thread of its own, and the reads, waits and time-outs on it.

#include "core/link/iothread.h"
#include "core/link/transport.h"

#include <QThread>
#include <atomic>
#include <utility>

class QIODevice;

// A QSerialPort or a QTcpSocket is not thread-safe and delivers its data
// through notifiers of the thread it lives in, while the program makes
// blocking exchanges from the GUI thread and from worker threads. So the
// device lives in a private I/O thread and every primitive runs there as a
// blocking call. A kind of transport makes its device there, opens it and
// writes to it; reading, waiting for the written bytes to leave and the read
// time-out are the same for both and written here once.
class DeviceTransport : public Transport
{
public:
    ~DeviceTransport() override;

    bool isOpen() const override;
    bool hasError() const override;
    OpenFailure openFailure() const override;
    QString openFailureText() const override;
    bool waitWritten() override;
    bool discardInput() override;
    QByteArray readAvailable() override;
    QByteArray readReply(int maxCount, char stopByte) override;
    void setReadTimeout(int ms) override;
    int readTimeout() const override;

protected:
    // Starts the I/O thread, named `threadName`; the kind makes its device
    // in it with `adoptDevice`.
    explicit DeviceTransport(const QString &threadName);

    template<typename F>
    auto inIoThread(F f) const
    {
        return runInIoThread(m_thread, m_context, std::move(f));
    }

    // I/O thread: takes the device the kind made there; it is deleted there
    // when the transport ends. `context` is the object to connect its
    // signals to.
    void adoptDevice(QIODevice *device);
    QObject *context() const { return m_context; }
    // Deletes the device and ends the I/O thread; a kind calls it from its
    // destructor, while its reactions to the device's signals still exist.
    void stopIo();

    // I/O thread: whether the device is open for exchanges.
    virtual bool deviceOpen() const = 0;
    // I/O thread: after a wait on the device ran out or failed, clears what
    // is only a time-out and notes a device that is gone. False when the
    // device is gone.
    virtual bool afterWait() = 0;

    // I/O thread: moves whatever the system holds into the device's buffer.
    void pollInput();

    std::atomic<bool> m_open{false};
    std::atomic<bool> m_error{false};
    std::atomic<int> m_readTimeout{500};
    // The last failed open; written in the I/O thread inside open(), read
    // by its caller after it returned.
    OpenFailure m_openFailure = OpenFailure::Other;
    QString m_openFailureText;

private:
    QThread m_thread;
    QObject *m_context = nullptr; // lives in m_thread
    QIODevice *m_device = nullptr; // created, used and destroyed in m_thread
};
