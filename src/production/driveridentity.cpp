#include "production/driveridentity.h"

#include "core/addon/daliconfig.h"
#include "core/driver/settingsmap.h"
#include "core/link/bankaccess.h"

namespace DriverIdentity {

namespace {

// DALI memory bank 0: the firmware version, major and minor, sits between
// the GTIN and the identification number.
constexpr int FirmwareVersionLocation = 9;

quint64 number(const QVector<int> &bytes, int first, int count)
{
    quint64 n = 0;
    for (int i = first; i < first + count; ++i)
        n = DaliConfig::appendByte(n, bytes.at(i));
    return n;
}

// Bank-0 GTIN, firmware version and identification number lie next to each
// other: one span of them, and one of the product index.
const DaliConfig::Bank0Number GtinBytes = DaliConfig::Gtin;
const DaliConfig::Bank0Number IdBytes = DaliConfig::Identification;
const int Bank0First = GtinBytes.first;
const int Bank0Count = IdBytes.first + IdBytes.count - Bank0First;

QVector<BankAccess::BankSpan> readingSpans(bool withIndex)
{
    const MemLocation high = SettingsMap::ProductIndexHigh;
    QVector<BankAccess::BankSpan> spans{{0, Bank0First, Bank0Count}};
    if (withIndex)
        spans.append({high.bank, high.location, 2});
    return spans;
}

// Readings of the identity in one fast run, each bank 0's bytes and then
// the product index, except that the first takes `knownIndex` (read at the
// detection) when it is not -1. Every reading the run got through goes into
// *readings; the empty text when all did, else what could not be read.
QString readIdentities(UARTSerial &link, int count, int knownIndex, QVector<Identity> *readings)
{
    QVector<BankAccess::BankSpan> spans;
    for (int i = 0; i < count; ++i)
        spans += readingSpans(i > 0 || knownIndex < 0);
    QVector<int> bytes;
    BankAccess::readSpansFast(link, spans, &bytes);
    int at = 0;
    for (int i = 0; i < count; ++i) {
        const bool withIndex = i > 0 || knownIndex < 0;
        if (bytes.size() < at + Bank0Count)
            return QStringLiteral("bank 0 (GTIN, firmware version, identification number) "
                                  "could not be read");
        if (withIndex && bytes.size() < at + Bank0Count + 2)
            return QStringLiteral("the product index could not be read");
        Identity identity;
        identity.gtin = QString::number(number(bytes, at + GtinBytes.first - Bank0First,
                                               GtinBytes.count));
        identity.identification =
            QString::number(number(bytes, at + IdBytes.first - Bank0First, IdBytes.count));
        const int version = at + FirmwareVersionLocation - Bank0First;
        identity.firmwareVersion =
            QStringLiteral("%1.%2").arg(bytes.at(version)).arg(bytes.at(version + 1));
        at += Bank0Count;
        int index = knownIndex;
        if (withIndex) {
            index = bytes.at(at) * 256 + bytes.at(at + 1);
            at += 2;
        }
        identity.productIndex = QString::number(index);
        readings->append(identity);
    }
    return QString();
}

// The tool's replies carry no checksum: one garbled byte would put a wrong
// number into a passing record. The identity counts once two readings in a
// row agree; readings that differ are read again, a few times. The first two
// readings go in one run (the second costs one DTR0 load more than its
// bytes); the product index read at the detection is the first reading's.
constexpr int IdentityReadings = 4;

} // namespace

QString readIdentity(UARTSerial &link, int detectedIndex, Identity *identity)
{
    Identity previous;
    bool havePrevious = false;
    QString failure; // the last reading that failed
    for (int i = 0; i < IdentityReadings;) {
        const int count = i == 0 ? 2 : 1;
        QVector<Identity> readings;
        const QString failed =
            readIdentities(link, count, i == 0 ? detectedIndex : -1, &readings);
        for (const Identity &now : readings) {
            if (havePrevious && now == previous) {
                *identity = now;
                return QString();
            }
            previous = now;
            havePrevious = true;
        }
        if (!failed.isEmpty()) {
            failure = failed;
            havePrevious = false;
        }
        i += count;
    }
    return failure.isEmpty() ? QStringLiteral("the identity read differently each time "
                                              "(GTIN, identification number or product index)")
                             : failure;
}

DetectOutcome readFamily(UARTSerial &link, int *productIndex)
{
    *productIndex = -1;
    const MemLocation high = SettingsMap::ProductIndexHigh;
    QVector<int> bytes;
    if (!BankAccess::readRunFast(link, high.bank, high.location, 2, &bytes).ok())
        return DetectOutcome::ProductIndexFailed;
    *productIndex = bytes.at(0) * 256 + bytes.at(1);
    return DriverDetect::familyOutcome(*productIndex);
}

} // namespace DriverIdentity
