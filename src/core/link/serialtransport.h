#pragma once
// The real transport: a QSerialPort kept in one I/O thread of its own.

#include "core/link/transport.h"

#include <QThread>
#include <atomic>

class QSerialPort;

// A QSerialPort is not thread-safe and delivers its data through socket
// notifiers of the thread it lives in, while the program makes blocking
// exchanges from the GUI thread and from worker threads. So the port lives in
// a private I/O thread and every primitive runs there as a blocking call.
class SerialTransport : public Transport
{
public:
    SerialTransport();
    ~SerialTransport() override;

    bool open(const QString &name, int readTimeoutMs) override;
    void close() override;
    bool isOpen() const override;
    bool hasError() const override;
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
    void onResourceError();
    bool deviceGone() const;
    static bool isListed(const QString &name);
    static QString devicePath(const QString &name);
    void noteError();
    void noteOpenFailure(const QString &name);

    QThread m_thread;
    QObject *m_context = nullptr; // lives in m_thread
    QSerialPort *m_port = nullptr; // created, used and destroyed in m_thread
    // What the open port stands on, for telling a vanished device from a
    // spurious error; I/O thread only.
    QString m_devicePath;
    bool m_listed = false;
    bool m_writing = false;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_error{false};
    std::atomic<int> m_readTimeout{500};
    // The last failed open; written in the I/O thread inside open(), read
    // by its caller after it returned.
    OpenFailure m_openFailure = OpenFailure::Other;
    QString m_openFailureText;
};
