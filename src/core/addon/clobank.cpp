/*
 * Reads and writes the constant lumen output profile in bank 5: the enable byte, the time and
 * level steps, and the current-time blocks. Each write gathers its location and byte pairs into
 * one list for a single BankAccess::writeRun call, after the step or value lists have passed their
 * size checks.
 */
#include "core/addon/clobank.h"

#include "core/addon/levelbyte.h"
#include "core/common/familytable.h"
#include "core/link/uartdrv.h"

namespace CloBank {

namespace {

bool isByte(int value)
{
    return value >= 0 && value <= 255;
}

} // namespace

int readEnable(UARTSerial &link)
{
    return link.ReadMemBank(Bank, EnableLocation);
}

bool setEnable(UARTSerial &link, bool on)
{
    BankAccess::WriteRules rules;
    rules.unlockCheck = BankAccess::Check::Answer;
    rules.writeCheck = BankAccess::Check::Answer;
    return BankAccess::writeRun(link, Bank, {{EnableLocation, on ? 1 : 0}}, {}, rules).ok();
}

int infoLocation(int code)
{
    // Code 5 is step 2 and odd, so it reads the level at 12 + 2 = 14; code 4 reads the same step's
    // time at 6.
    const int step = stepOfCode(code);
    return isTimeCode(code) ? FirstTimeLocation + step : FirstLevelLocation + step;
}

int writeInfo(UARTSerial &link, const QList<int> &times, const QList<int> &levelBytes,
              const BankAccess::StopFn &stop)
{
    if (times.size() != Steps || levelBytes.size() != Steps)
        return BadLists;
    // A value outside a byte would reach the driver wrapped by the frame.
    for (int i = 0; i < Steps; ++i) {
        if (!isByte(times[i]) || !isByte(levelBytes[i]))
            return BadLists;
    }
    const BankAccess::BankWrites writes =
        BankAccess::runAt(FirstTimeLocation, times.toVector())
        + BankAccess::runAt(FirstLevelLocation, levelBytes.toVector());
    return BankAccess::writeRun(link, Bank, writes, stop).code();
}

QList<int> currentTimeBlocks(int family)
{
    const FamilyInfo *info = familyOfGuiType(family);
    return info ? info->cloTimeBlocks : QList<int>{1, 2, 3};
}

bool readCurrentTime(UARTSerial &link, int block, quint32 *seconds,
                     const BankAccess::StopFn &stop)
{
    // Blocks count from 1, so block 2 starts at 20 + 4 = 24.
    const int first = FirstBlockLocation + (block - 1) * BlockBytes;
    QVector<int> bytes;
    if (!BankAccess::readRun(link, Bank, first, BlockBytes, &bytes, stop, CurrentTimeReadPauseMs)
             .ok())
        return false;
    // The bytes 0, 0, 14, 16 give 14 * 256 + 16 = 3600. A failed read has returned by now, leaving
    // *seconds untouched.
    quint32 value = 0;
    for (int byte : bytes)
        value = value << 8 | quint32(byte);
    *seconds = value;
    return true;
}

BankOutcome writeCurrentTimes(UARTSerial &link, const QList<quint32> &values, int family,
                              const BankAccess::StopFn &stop)
{
    // A list of the wrong size fails before anything is sent.
    if (values.size() != Blocks)
        return BankOutcome::failedAt(-1);
    BankAccess::BankWrites writes;
    for (int block : currentTimeBlocks(family)) {
        // The index is the block number, not the position in the family's list, so values needs an
        // entry even for blocks the family skips.
        const quint32 value = values[block - 1];
        const int first = FirstBlockLocation + (block - 1) * BlockBytes;
        for (int i = 0; i < BlockBytes; ++i)
            writes.append({first + i, int((value >> (8 * (BlockBytes - 1 - i))) & 0xFF)});
    }
    return BankAccess::writeRun(link, Bank, writes, stop);
}

QString hoursText(quint32 seconds)
{
    // Ten-thousandths of an hour: seconds * 10000 / 3600.
    const qint64 tenThousandths = LevelByte::divideHalfEven(qint64(seconds) * 25, 9);
    // The padding keeps the decimals in place: 36 seconds give 100, padded to 0100 and trimmed to
    // 01, so the text is 0.01. The trim stops at one digit, which keeps the 0 of 1.0.
    QString decimals = QString::number(tenThousandths % 10000).rightJustified(4, QLatin1Char('0'));
    while (decimals.size() > 1 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return QString::number(tenThousandths / 10000) + QLatin1Char('.') + decimals;
}

} // namespace CloBank
