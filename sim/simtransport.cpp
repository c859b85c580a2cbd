/*
 * Plays a serial port on top of simulated peers, with time taken from a clock object, and passes
 * names it does not know to an optional fallback transport. After open(), calls go either to the
 * fallback or to the named port's peer, and bytes a read leaves over wait in m_unread for the next
 * one. The public methods lock the mutex; the helpers usable(), advance() and takeFromPeer() do
 * not and are called with it held. ListPortCatalogue keeps a changeable list of ports and adds
 * those of a base catalogue.
 */
#include "sim/simtransport.h"

namespace sim {

SimTransport::SimTransport(std::shared_ptr<Clock> clock, std::shared_ptr<Transport> fallback)
    : m_clock(std::move(clock)), m_fallback(std::move(fallback))
{
}

// Adding a name again replaces its entry, which also makes an unplugged port available once more.
void SimTransport::addPort(const QString &name, std::shared_ptr<SimPeer> peer, bool openFails)
{
    QMutexLocker lock(&m_mutex);
    m_ports.insert(name, Port{std::move(peer), openFails, false});
}

void SimTransport::unplug(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_ports.find(name);
    if (it == m_ports.end())
        return;
    // The entry stays in the map, so a later open() of this name fails here instead of going to
    // the fallback.
    it->unplugged = true;
    if (m_open && m_openName == name) {
        m_open = false;
        m_error = true;
    }
}

QStringList SimTransport::openLog() const
{
    QMutexLocker lock(&m_mutex);
    return m_openLog;
}

// Checks the open port before it is used. The first call to find it gone closes it and sets the
// error, which close() leaves standing and the next open() clears.
bool SimTransport::usable()
{
    if (!m_open)
        return false;
    const Port &p = m_ports[m_openName];
    if (p.unplugged || p.peer->portVanished()) {
        m_open = false;
        m_error = true;
        return false;
    }
    return true;
}

void SimTransport::advance(qint64 t)
{
    const qint64 now = m_clock->now();
    if (t > now)
        m_clock->sleep(static_cast<int>(t - now));
}

QByteArray SimTransport::takeFromPeer()
{
    // Left-over bytes arrived earlier, so they go before what the peer hands out now.
    QByteArray out = m_unread;
    m_unread.clear();
    out.append(m_ports[m_openName].peer->takeArrived(m_clock->now()));
    return out;
}

bool SimTransport::open(const QString &name, int readTimeoutMs)
{
    // close() takes the mutex itself, so it has to run before the lock below.
    close();
    QMutexLocker lock(&m_mutex);
    m_openLog.append(name);
    m_error = false;
    m_fallbackFailed = false;
    m_readTimeout = readTimeoutMs;
    auto it = m_ports.find(name);
    if (it == m_ports.end()) {
        if (!m_fallback)
            return false;
        m_fallbackOpen = m_fallback->open(name, readTimeoutMs);
        // Remembered so that openFailure() and openFailureText() ask the fallback for the reason
        // only when it was the one that failed; a failed simulated port reports Other and an empty
        // text.
        m_fallbackFailed = !m_fallbackOpen;
        return m_fallbackOpen;
    }
    if (it->openFails || it->unplugged)
        return false;
    m_openName = name;
    m_open = true;
    // Whatever the device sent before the port was opened is not seen.
    it->peer->takeArrived(m_clock->now());
    return true;
}

void SimTransport::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen) {
        m_fallback->close();
        m_fallbackOpen = false;
    }
    m_open = false;
    m_openName.clear();
    m_unread.clear();
}

bool SimTransport::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen)
        return m_fallback->isOpen();
    return m_open;
}

bool SimTransport::hasError() const
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen)
        return m_fallback->hasError();
    return m_error;
}

Transport::OpenFailure SimTransport::openFailure() const
{
    QMutexLocker lock(&m_mutex);
    return m_fallbackFailed ? m_fallback->openFailure() : OpenFailure::Other;
}

QString SimTransport::openFailureText() const
{
    QMutexLocker lock(&m_mutex);
    return m_fallbackFailed ? m_fallback->openFailureText() : QString();
}

bool SimTransport::waitWritten()
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen)
        return m_fallback->waitWritten();
    return usable();
}

bool SimTransport::discardInput()
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen)
        return m_fallback->discardInput();
    if (!usable())
        return false;
    // Drops what has arrived by now; a reply still on its way is delivered to a later read.
    takeFromPeer();
    return true;
}

bool SimTransport::write(const QByteArray &bytes)
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen)
        return m_fallback->write(bytes);
    if (!usable())
        return false;
    m_ports[m_openName].peer->hostWrite(bytes, m_clock->now());
    // The peer may vanish on taking these bytes, so the port is checked again and the write then
    // reports failure.
    return usable();
}

QByteArray SimTransport::readAvailable()
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen)
        return m_fallback->readAvailable();
    if (!usable())
        return {};
    return takeFromPeer();
}

QByteArray SimTransport::readReply(int maxCount, char stopByte)
{
    QMutexLocker lock(&m_mutex);
    if (m_fallbackOpen)
        return m_fallback->readReply(maxCount, stopByte);
    QByteArray out;
    if (!usable())
        return out;
    SimPeer &peer = *m_ports[m_openName].peer;
    QByteArray pending = m_unread;
    m_unread.clear();
    const qint64 start = m_clock->now();
    qint64 last = start;
    // Walk the reply byte by byte on the clock, as a blocking serial read
    // with a time-out would: each byte must come within the time-out of the
    // one before, and the whole read ends once the time-out has passed since
    // it began.
    while (out.size() < maxCount) {
        QByteArray now = pending + peer.takeArrived(m_clock->now());
        pending.clear();
        if (now.isEmpty()) {
            const qint64 next = peer.nextArrival();
            const qint64 waitFrom = qMax(last, m_clock->now());
            // With a time-out of 100 and a read begun at 0, a byte due at 26 is waited for. If
            // none follows, the clock moves on to 126 and the read returns what it has.
            if (next < 0 || next > waitFrom + m_readTimeout) {
                advance(waitFrom + m_readTimeout);
                break;
            }
            advance(next);
            continue;
        }
        // Keep bytes beyond what this read takes for the next read.
        for (int i = 0; i < now.size(); ++i) {
            out.append(now.at(i));
            last = m_clock->now();
            // The total time is tested after the byte is added, so the byte that crosses the limit
            // is still returned. With a time-out of 60 and bytes at 26 and 80, the second comes
            // within 60 of the first but ends the read.
            if (now.at(i) == stopByte || out.size() >= maxCount
                || last - start >= m_readTimeout) {
                m_unread.append(now.mid(i + 1));
                return out;
            }
        }
    }
    return out;
}

void SimTransport::setReadTimeout(int ms)
{
    QMutexLocker lock(&m_mutex);
    // Kept here for the fallback too, since readTimeout() answers from this value.
    m_readTimeout = ms;
    if (m_fallbackOpen)
        m_fallback->setReadTimeout(ms);
}

int SimTransport::readTimeout() const
{
    QMutexLocker lock(&m_mutex);
    return m_readTimeout;
}

ListPortCatalogue::ListPortCatalogue(std::shared_ptr<PortCatalogue> base) : m_base(std::move(base))
{
}

void ListPortCatalogue::plug(const PortInfo &port)
{
    QMutexLocker lock(&m_mutex);
    m_ports.append(port);
}

void ListPortCatalogue::unplug(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    // Runs backwards so that a removal does not shift entries still to be checked; every entry
    // with this name goes.
    for (int i = m_ports.size() - 1; i >= 0; --i)
        if (m_ports.at(i).name == name)
            m_ports.removeAt(i);
}

QList<PortInfo> ListPortCatalogue::ports() const
{
    QList<PortInfo> out;
    {
        QMutexLocker lock(&m_mutex);
        out = m_ports;
    }
    // The base is asked after the lock is released, and its ports follow the plugged ones;
    // unplug() does not affect them.
    if (m_base)
        out.append(m_base->ports());
    return out;
}

} // namespace sim
