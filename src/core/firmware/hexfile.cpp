#include "core/firmware/hexfile.h"

#include <QFile>
#include <QFileInfo>

namespace HexFile {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte of the pair at `pos`, or -1 when the line is too short or a
// character is not a hexadecimal digit.
int pairAt(const QByteArray &line, int pos)
{
    if (pos < 0 || pos + 1 >= line.size())
        return -1;
    const int hi = hexDigit(line.at(pos));
    const int lo = hexDigit(line.at(pos + 1));
    return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
}

// Record types; start-address records (3, 5) carry nothing the image needs.
enum RecordType { Data = 0, EndOfFile = 1, ExtSegment = 2, ExtLinear = 4 };

// One record of the file.
struct Record
{
    int type = Data;
    quint32 field = 0; // the address field
    QByteArray data;
};

// The record a line holds. A line too short to hold a record type (an empty
// line) is `*blank`. The first character is the start code ':'; it is not
// examined.
Error parseRecord(const QByteArray &line, Record *record, bool *blank)
{
    *blank = line.size() < 9;
    if (*blank)
        return Error::None;
    const int type = pairAt(line, 7);
    if (type < 0)
        return Error::BadRecord;
    const int count = pairAt(line, 1);
    const int addrHi = pairAt(line, 3);
    const int addrLo = pairAt(line, 5);
    if (count < 0 || addrHi < 0 || addrLo < 0)
        return Error::BadRecord;
    QByteArray data(count, '\0');
    quint8 sum = quint8(count + addrHi + addrLo + type);
    for (int i = 0; i < count; ++i) {
        const int b = pairAt(line, 9 + 2 * i);
        if (b < 0)
            return Error::BadRecord;
        data[i] = static_cast<char>(b);
        sum = quint8(sum + b);
    }
    // The checksum makes the sum of every byte of the record 0 modulo 256.
    const int checksum = pairAt(line, 9 + 2 * count);
    if (checksum < 0)
        return Error::BadRecord;
    if (quint8(sum + checksum) != 0)
        return Error::BadChecksum;
    record->type = type;
    record->field = quint32(addrHi) << 8 | quint32(addrLo);
    record->data = data;
    return Error::None;
}

// What the records have built so far.
struct Layout
{
    explicit Layout(quint32 start) : windowStart(start) {}

    quint32 windowStart;
    QByteArray buffer = QByteArray(65536, FillByte);
    QByteArray info = QByteArray(InfoAreaSize, FillByte);
    quint64 base = 0;
    qint64 lowest = -1;
    qint64 highest = 0;
};

// Places a data record's bytes, or takes an extended address.
Error place(const Record &record, Layout *out)
{
    const QByteArray &data = record.data;
    const int count = data.size();
    switch (record.type) {
    case Data: {
        const quint64 address = out->base + record.field;
        if (address >= out->windowStart && address <= AppWindowEnd) {
            // Placed by its start address alone; the buffer holds the
            // whole window plus one full record, so this stays inside.
            const qint64 offset = qint64(address - out->windowStart);
            if (offset + count > out->buffer.size())
                return Error::BadRecord; // a window start this program never uses
            for (int i = 0; i < count; ++i)
                out->buffer[int(offset + i)] = data.at(i);
            if (out->lowest < 0 || out->lowest > offset)
                out->lowest = offset;
            out->highest = qMax(out->highest, offset + count);
        } else if (address >= InfoAreaStart) {
            const quint64 offset = address - InfoAreaStart;
            for (int i = 0; i < count && offset + quint64(i) < quint64(InfoAreaSize); ++i)
                out->info[int(offset + quint64(i))] = data.at(i);
        }
        return Error::None;
    }
    case ExtSegment:
    case ExtLinear: {
        if (count < 2)
            return Error::BadRecord;
        const quint64 value = quint64(quint8(data.at(0))) << 8 | quint8(data.at(1));
        out->base = value * (record.type == ExtSegment ? 16 : 65536);
        return Error::None;
    }
    default:
        return Error::None; // start addresses and unknown types change nothing
    }
}

Image imageOf(const Layout &layout)
{
    Image out;
    out.info = layout.info;
    if (layout.lowest >= 0 && layout.highest > layout.lowest) {
        out.app = layout.buffer.mid(int(layout.lowest), int(layout.highest - layout.lowest));
        out.appSize = quint32(out.app.size());
        out.firstAddress = layout.windowStart + quint32(layout.lowest);
        quint32 sum = 0;
        for (char c : qAsConst(out.app))
            sum += quint8(c);
        out.checksum = sum;
    }
    return out;
}

} // namespace

Error read(QIODevice &in, quint32 windowStart, Image *image, int *errorLine)
{
    Layout layout(windowStart);
    int lineNo = 0;
    const auto failAt = [&](Error e) {
        if (errorLine)
            *errorLine = lineNo + 1;
        return e;
    };
    for (; !in.atEnd(); ++lineNo) {
        if (lineNo >= MaxLines)
            return Error::TooManyLines;
        QByteArray line = in.readLine(MaxLineLength + 2);
        if (line.contains('\0'))
            return failAt(Error::NotText);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.size() > MaxLineLength)
            return failAt(Error::LineTooLong);
        Record record;
        bool blank = false;
        Error e = parseRecord(line, &record, &blank);
        if (e != Error::None)
            return failAt(e);
        if (blank)
            continue;
        if (record.type == EndOfFile) {
            *image = imageOf(layout);
            return Error::None;
        }
        e = place(record, &layout);
        if (e != Error::None)
            return failAt(e);
    }
    return Error::NoEndRecord;
}

Error readFile(const QString &path, quint32 windowStart, Image *image, int *errorLine)
{
    // Opening a FIFO or a device would wait for a writer or read for ever.
    if (!QFileInfo(path).isFile())
        return Error::CannotOpen;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Error::CannotOpen;
    return read(file, windowStart, image, errorLine);
}

} // namespace HexFile
