/*
 * Logs each write and queues the script's reply for its arrival time, with one mutex over all
 * calls.
 */
#include "support/scriptpeer.h"

ScriptPeer::ScriptPeer(Script script) : m_script(std::move(script)) {}

void ScriptPeer::hostWrite(const QByteArray &bytes, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    m_writes.append({nowMs, bytes});
    // Counts writes from the start; with 2, the second write sets the flag but still gets its
    // reply.
    if (m_vanishAfter >= 0 && m_writes.size() >= m_vanishAfter)
        m_vanished = true;
    // Stands when the script sets no delay.
    int delay = 20;
    // Runs under the lock, so the script must not call this peer's locking methods: the mutex is
    // not recursive.
    const QByteArray reply = m_script(bytes, &delay);
    if (!reply.isEmpty())
        m_queue.push(reply, nowMs + delay);
}

QByteArray ScriptPeer::takeArrived(qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    return m_queue.take(nowMs);
}

qint64 ScriptPeer::nextArrival() const
{
    QMutexLocker lock(&m_mutex);
    return m_queue.next();
}

bool ScriptPeer::portVanished() const
{
    QMutexLocker lock(&m_mutex);
    return m_vanished;
}

void ScriptPeer::pushAt(const QByteArray &bytes, qint64 at)
{
    QMutexLocker lock(&m_mutex);
    m_queue.push(bytes, at);
}

void ScriptPeer::vanishAfterWrites(int n)
{
    QMutexLocker lock(&m_mutex);
    m_vanishAfter = n;
}

QList<ScriptPeer::Write> ScriptPeer::writes() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

ScriptPeer::Script ScriptPeer::fixed(const QByteArray &reply, int delay)
{
    return [reply, delay](const QByteArray &, int *d) { *d = delay; return reply; };
}
