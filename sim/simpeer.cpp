/*
 * Holds reply bytes until they are due, each with its own arrival time. FixedReplyPeer queues its
 * reply at each write and hands it out once the caller's time has reached it. ReplyQueue does no
 * locking of its own; the mutex of FixedReplyPeer guards it.
 */
#include "sim/simpeer.h"

namespace sim {

void ReplyQueue::push(const QByteArray &bytes, qint64 arrivalMs)
{
    // Kept in order of arrival; bytes due at the same time stay in push order.
    int at = m_bytes.size();
    while (at > 0 && m_bytes.at(at - 1).at > arrivalMs)
        --at;
    for (char b : bytes)
        m_bytes.insert(at++, {arrivalMs, b});
}

QByteArray ReplyQueue::take(qint64 nowMs)
{
    QByteArray out;
    // The list is sorted by time, so the first byte not yet due ends the loop: with bytes at 10
    // and 30, take(20) returns one.
    while (!m_bytes.isEmpty() && m_bytes.first().at <= nowMs)
        out.append(m_bytes.takeFirst().byte);
    return out;
}

qint64 ReplyQueue::next() const
{
    return m_bytes.isEmpty() ? -1 : m_bytes.first().at;
}

void ReplyQueue::clear()
{
    m_bytes.clear();
}

FixedReplyPeer::FixedReplyPeer(const QByteArray &reply, int delayMs)
    : m_reply(reply), m_delayMs(delayMs)
{
}

void FixedReplyPeer::hostWrite(const QByteArray &, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    ++m_writes;
    m_queue.push(m_reply, nowMs + m_delayMs);
}

QByteArray FixedReplyPeer::takeArrived(qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    return m_queue.take(nowMs);
}

qint64 FixedReplyPeer::nextArrival() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.next();
}

int FixedReplyPeer::writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

} // namespace sim
