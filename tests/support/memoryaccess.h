#pragma once

#include "sim/simdevice.h"

#include <QList>
#include <QString>

// One memory-bank access as the gear saw it on the bus: a READ or WRITE
// MEMORY LOCATION frame with the DTR1 (bank) and DTR0 (location) loads before it.
struct MemoryAccess
{
    int bank, location, data; // data -1 for a read
    qint64 startMs = 0;       // the DTR1 frame
    qint64 atMs = 0;          // the READ or WRITE frame

    bool isWrite() const { return data >= 0; }
    // "R<bank>:<location>" or "W<bank>:<location>=<byte>"
    QString text() const;
    // The place and the byte; the times are left to the tests that check them.
    bool operator==(const MemoryAccess &o) const
    {
        return bank == o.bank && location == o.location && data == o.data;
    }

    // The accesses in a frame log, in order.
    static QList<MemoryAccess> fromLog(const QList<sim::FrameRecord> &log);
};
