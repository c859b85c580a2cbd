#pragma once
// The tool link's recent traffic, kept from the program's start whether or
// not anyone is watching, so the communication log can show the scan, the
// detection and the first reads when it is opened later.

#include "core/link/linkframe.h"

#include <QStringList>
#include <QVector>

// A ring of the last MaxLines frame records. Not thread-safe: the link
// guards it.
class FrameHistory
{
public:
    static constexpr int MaxLines = 10000;

    // What the ring holds: the frames oldest first, how many older ones it
    // has dropped, and the sequence number of the newest (0 when empty).
    struct Snapshot
    {
        QVector<LinkFrame> frames;
        qint64 dropped = 0;
        qint64 lastSeq = 0;

        // The frames as decoded log lines.
        QStringList lines() const;
    };

    void append(const LinkFrame &frame);
    Snapshot snapshot() const;
    qint64 total() const { return m_total; }

private:
    QVector<LinkFrame> m_ring; // grows to MaxLines, then overwritten at m_head
    int m_head = 0;            // oldest record once the ring is full
    qint64 m_total = 0;
    qint64 m_lastSeq = 0;
};
