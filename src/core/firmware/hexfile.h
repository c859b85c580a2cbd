#pragma once
// Intel HEX firmware files: the application image and the information area.

#include "core/common/familytable.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace HexFile {

// Flash addresses of the driver's application window and information area.
constexpr quint32 AppWindowStartR3C = ThreeChannelBootloader.appWindowStart;
constexpr quint32 AppWindowStartR1C2C = SingleAndTwoChannelBootloader.appWindowStart;
constexpr quint32 AppWindowEnd = 0x0800F7FF;        // last application byte
constexpr quint32 InfoAreaStart = 0x0800F800;
constexpr int InfoAreaSize = 2048;
// Erased flash reads 0xFF; bytes no record writes keep it.
constexpr char FillByte = '\xFF';

// A record line holds at most 255 data bytes: 1 + 2 * (1 + 2 + 1 + 255 + 1)
// characters. Anything much longer is not a HEX file.
constexpr int MaxLineLength = 1024;
// More lines than any firmware of 64 KiB can need, even with one byte a record.
constexpr int MaxLines = 500000;

struct Image
{
    QByteArray app;     // application bytes from the lowest to the highest written address
    quint32 appSize = 0;
    quint32 firstAddress = 0; // flash address of app's first byte (0 when app is empty)
    quint32 checksum = 0; // sum of the application bytes modulo 2^32
    QByteArray info;      // InfoAreaSize bytes at InfoAreaStart
};

enum class Error {
    None,
    CannotOpen,
    NotText,
    BadRecord,
    BadChecksum,
    LineTooLong,
    TooManyLines,
    NoEndRecord
};

// Reads records up to the first end-of-file record. On success fills `image`
// and returns Error::None. A file that ends without an end record is refused
// (Error::NoEndRecord): a cut-off download must not be flashed as if whole.
// Every record's checksum is verified (Error::BadChecksum): a record damaged
// on its way would otherwise go into the driver's flash as it was read.
// `errorLine`, when given, receives the 1-based line of a bad record.
Error read(QIODevice &in, quint32 windowStart, Image *image, int *errorLine = nullptr);
Error readFile(const QString &path, quint32 windowStart, Image *image,
               int *errorLine = nullptr);

} // namespace HexFile
