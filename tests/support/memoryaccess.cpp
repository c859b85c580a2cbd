/*
 * Rebuilds memory accesses from a log of bus frames by following the DTR loads and adding one
 * access at each read or write frame.
 */
#include "support/memoryaccess.h"

#include "core/link/toolframes.h"

QString MemoryAccess::text() const
{
    if (isWrite())
        return QString("W%1:%2=%3").arg(bank).arg(location).arg(data);
    return QString("R%1:%2").arg(bank).arg(location);
}

QList<MemoryAccess> MemoryAccess::fromLog(const QList<sim::FrameRecord> &log)
{
    QList<MemoryAccess> out;
    int bank = -1, location = -1;
    qint64 start = 0;
    for (const sim::FrameRecord &f : log) {
        const int a = quint8(f.bytes[0]), b = quint8(f.bytes[1]), mode = quint8(f.bytes[2]);
        if (a == ToolFrame::SpecialDtr1 && mode == ToolFrame::SendOnce) {
            bank = b;
            start = f.timeMs;
        } else if (a == ToolFrame::SpecialDtr0 && mode == ToolFrame::SendOnce) {
            location = b;
        } else if (f.bytes == ToolFrame::CMDReadMemLocation()) {
            // The bank and location are kept after an access, so a second read without new loads
            // is listed at the same place.
            out.append({bank, location, -1, start, f.timeMs});
        } else if (a == ToolFrame::SpecialWriteMemory && mode == ToolFrame::Query) {
            out.append({bank, location, b, start, f.timeMs});
        }
    }
    return out;
}
