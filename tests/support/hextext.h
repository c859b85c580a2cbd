#pragma once
// Intel HEX files made up for the firmware tests and benchmarks: an image at
// an address with an information area that describes it. Header-only and Qt
// Core only, so the benchmark programs can use it without the test rigs.

#include <QByteArray>
#include <QtEndian>

namespace HexText {

// One record line with a correct checksum, in upper-case hex unless `lower`,
// ended by `end` (a Windows tool writes "\r\n").
inline QByteArray record(int type, quint16 address, const QByteArray &data, bool lower = false,
                         const char *end = "\n")
{
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    int sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    bytes.append(char((-sum) & 0xFF));
    const QByteArray hex = bytes.toHex();
    return ':' + (lower ? hex : hex.toUpper()) + end;
}

// A file with `image` at `start` and `info` at the information area.
inline QByteArray file(const QByteArray &image, quint32 start, const QByteArray &info)
{
    QByteArray out;
    auto emitData = [&out](quint32 address, const QByteArray &data) {
        int upper = -1;
        for (int i = 0; i < data.size(); i += 16) {
            const quint32 a = address + quint32(i);
            if (int(a >> 16) != upper) {
                upper = int(a >> 16);
                out += record(4, 0, QByteArray::fromHex(QByteArray::number(upper, 16)
                                                            .rightJustified(4, '0')));
            }
            out += record(0, quint16(a & 0xFFFF), data.mid(i, 16));
        }
    };
    emitData(start, image);
    emitData(0x0800F800, info);
    return out + ":00000001FF\n";
}

// `size` bytes of a pattern that repeats only every 256 bytes.
inline QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + 7) & 0xFF);
    return b;
}

// An information area of layout 10 or 11 giving `size` and version 3, with
// the information word `word` when it is not zero.
inline QByteArray infoArea(quint32 size, int layout, quint32 word = 0)
{
    QByteArray info(2048, '\xFF');
    auto put32 = [&info](int offset, quint32 v) {
        qToLittleEndian(v, reinterpret_cast<uchar *>(info.data() + offset));
    };
    const bool ten = layout == 10;
    info[ten ? 128 : 136] = char(layout);
    put32(ten ? 72 : 56, size);
    if (word != 0)
        put32(ten ? 40 : 8, word);
    info[ten ? 32 : 0] = 3;
    return info;
}

} // namespace HexText
