/*
 * Keeps the newest frame records in a ring and copies them out in order, decoding them only when
 * lines() is called.
 */
#include "core/link/framehistory.h"

#include "core/link/framedecoder.h"

void FrameHistory::append(const LinkFrame &frame)
{
    if (m_ring.size() < MaxLines) {
        m_ring.append(frame);
    } else {
        m_ring[m_head] = frame;
        // After 10003 appends m_head is 3, the oldest record left, and snapshot() reports 3
        // dropped.
        m_head = (m_head + 1) % MaxLines;
    }
    ++m_total;
    m_lastSeq = frame.seq;
}

FrameHistory::Snapshot FrameHistory::snapshot() const
{
    Snapshot s;
    s.frames.reserve(m_ring.size());
    // An empty ring skips the loop, so the modulo never divides by zero.
    for (int i = 0; i < m_ring.size(); ++i)
        s.frames.append(m_ring[(m_head + i) % m_ring.size()]);
    s.dropped = m_total - m_ring.size();
    s.lastSeq = m_lastSeq;
    return s;
}

QStringList FrameHistory::Snapshot::lines() const
{
    QStringList out;
    out.reserve(frames.size());
    for (const LinkFrame &f : frames)
        out.append(FrameDecoder::line(f));
    return out;
}
