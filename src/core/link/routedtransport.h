#pragma once
// The transport the program opens its ports through: a local serial port, or
// a tool behind a serial device server for a name tcp://HOST:PORT.

#include "core/link/transport.h"

#include <QMutex>
#include <memory>

// Forwards every primitive to the transport of the port open now. Each kind
// keeps its own I/O thread, made when a port of that kind is first opened.
class RoutedTransport : public Transport
{
public:
    RoutedTransport();
    ~RoutedTransport() override;

    // The name of the port open now, or of the one last opened.
    QString portName() const;

    bool open(const QString &name, int readTimeoutMs) override;
    void close() override;
    bool isOpen() const override;
    bool hasError() const override;
    // Why the last open failed, as the transport of its kind tells it.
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
    Transport *active() const;

    mutable QMutex m_mutex; // guards the pointers and the name, not the exchanges
    std::unique_ptr<Transport> m_serial;
    std::unique_ptr<Transport> m_network;
    Transport *m_active = nullptr;
    QString m_name;
    int m_readTimeout = 500;
};
