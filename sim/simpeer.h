#pragma once
// Endpoints that a simulated serial port can lead to.

#include <QByteArray>
#include <QList>
#include <QMutex>

namespace sim {

// What stands behind a simulated port: it takes the host's bytes and sends
// bytes back, each stamped with the time (ms on the caller's clock) at which
// it reaches the host. Implementations are thread-safe.
class SimPeer
{
public:
    virtual ~SimPeer() = default;
    virtual void hostWrite(const QByteArray &bytes, qint64 nowMs) = 0;
    // Removes and returns the bytes that have arrived by nowMs.
    virtual QByteArray takeArrived(qint64 nowMs) = 0;
    // Arrival time of the next byte not yet taken, or -1 when none is pending.
    virtual qint64 nextArrival() const = 0;
    // True once the device behind the port has gone (unplugged mid-exchange).
    virtual bool portVanished() const { return false; }
};

// A byte queue with arrival times; the building block of every peer.
class ReplyQueue
{
public:
    void push(const QByteArray &bytes, qint64 arrivalMs);
    QByteArray take(qint64 nowMs);
    qint64 next() const;
    void clear();

private:
    struct Pending { qint64 at; char byte; };
    QList<Pending> m_bytes;
};

// A serial device that never answers (a modem, a GPS receiver...).
class SilentPeer : public SimPeer
{
public:
    void hostWrite(const QByteArray &, qint64) override {}
    QByteArray takeArrived(qint64) override { return {}; }
    qint64 nextArrival() const override { return -1; }
};

// A device that answers every write with the same bytes after a delay.
class FixedReplyPeer : public SimPeer
{
public:
    explicit FixedReplyPeer(const QByteArray &reply, int delayMs = 20);
    void hostWrite(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray takeArrived(qint64 nowMs) override;
    qint64 nextArrival() const override;
    int writes() const;

private:
    mutable QMutex m_mutex;
    QByteArray m_reply;
    int m_delayMs;
    int m_writes = 0;
    ReplyQueue m_queue;
};

} // namespace sim
