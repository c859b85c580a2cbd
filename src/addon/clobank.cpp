/*
 * Exchanges the lumen profile in memory bank 5 byte by byte: the enable flag, the step times and
 * levels, and the current-time blocks. Every write sequence starts with the unlock byte, and the
 * list writes end at the first byte the driver does not echo. Loops ask the stop function before
 * each access, so a stop takes effect between two exchanges, not inside one.
 */
#include "addon/clobank.h"

#include "addon/levelbyte.h"
#include "common/familytable.h"
#include "link/uartdrv.h"

namespace CloBank {

namespace {

// An empty function means the operation cannot be stopped; calling it unchecked would throw.
bool stopped(const std::function<bool()> &stop)
{
    return stop && stop();
}

// Writes one byte and tells whether the driver answered with it.
bool writeChecked(UARTSerial &link, int location, int byte)
{
    return link.WriteMemBank(Bank, location, byte) == byte;
}

bool isByte(int value)
{
    return value >= 0 && value <= 255;
}

} // namespace

int readEnable(UARTSerial &link)
{
    return link.ReadMemBank(Bank, EnableLocation);
}

// Any answer other than ReadFailed counts as success here; the echoed value is not compared as
// writeChecked does.
bool setEnable(UARTSerial &link, bool on)
{
    if (link.WriteMemBank(Bank, LockLocation, UnlockValue) == UARTSerial::ReadFailed)
        return false;
    return link.WriteMemBank(Bank, EnableLocation, on ? 1 : 0) != UARTSerial::ReadFailed;
}

// Times and levels lie in two separate runs of locations, both indexed by the step taken from the
// code.
int infoLocation(int code)
{
    const int step = stepOfCode(code);
    return isTimeCode(code) ? FirstTimeLocation + step : FirstLevelLocation + step;
}

// Both lists are checked in full before the first exchange, so BadLists means nothing was written.
// Failed can come midway and leaves the earlier bytes changed, times before levels.
int writeInfo(UARTSerial &link, const QList<int> &times, const QList<int> &levelBytes,
              const std::function<bool()> &stop)
{
    if (times.size() != Steps || levelBytes.size() != Steps)
        return BadLists;
    // A value outside a byte would reach the driver wrapped by the frame.
    for (int i = 0; i < Steps; ++i) {
        if (!isByte(times[i]) || !isByte(levelBytes[i]))
            return BadLists;
    }
    if (stopped(stop) || !writeChecked(link, LockLocation, UnlockValue))
        return Failed;
    for (int i = 0; i < Steps; ++i) {
        if (stopped(stop) || !writeChecked(link, FirstTimeLocation + i, times[i]))
            return Failed;
    }
    for (int i = 0; i < Steps; ++i) {
        if (stopped(stop) || !writeChecked(link, FirstLevelLocation + i, levelBytes[i]))
            return Failed;
    }
    return Done;
}

// Block numbers start at 1, so callers subtract 1 to index a list or find a location. An unknown
// family gets all of 1, 2 and 3.
QList<int> currentTimeBlocks(int family)
{
    const FamilyInfo *info = familyOfGuiType(family);
    return info ? info->cloTimeBlocks : QList<int>{1, 2, 3};
}

// Sets *seconds only when every byte has arrived; on a failure or stop the caller's value is
// untouched.
bool readCurrentTime(UARTSerial &link, int block, quint32 *seconds,
                     const std::function<bool()> &stop)
{
    const int first = FirstBlockLocation + (block - 1) * BlockBytes;
    quint32 value = 0;
    for (int i = 0; i < BlockBytes; ++i) {
        link.clock().sleep(CurrentTimeReadPauseMs);
        if (stopped(stop))
            return false;
        const int byte = link.ReadMemBank(Bank, first + i);
        if (byte == UARTSerial::ReadFailed)
            return false;
        // Most significant byte first: leading zeros followed by 14 and 16 give 14 * 256 + 16 =
        // 3600 seconds.
        value = value << 8 | quint32(byte);
    }
    *seconds = value;
    return true;
}

// The list must hold a value for every block, even though only the blocks the family has are
// written.
int writeCurrentTimes(UARTSerial &link, const QList<quint32> &values, int family,
                      const std::function<bool()> &stop)
{
    if (values.size() != Blocks)
        return BadLists;
    if (stopped(stop) || !writeChecked(link, LockLocation, UnlockValue))
        return Failed;
    for (int block : currentTimeBlocks(family)) {
        const quint32 value = values[block - 1];
        const int first = FirstBlockLocation + (block - 1) * BlockBytes;
        for (int i = 0; i < BlockBytes; ++i) {
            // The shift falls to 0 at the last byte, matching the read order: 3600 ends in bytes
            // 14 and 16.
            const int byte = int((value >> (8 * (BlockBytes - 1 - i))) & 0xFF);
            if (stopped(stop) || !writeChecked(link, first + i, byte))
                return Failed;
        }
    }
    return Done;
}

// The fraction is padded to four digits before trailing zeros go, and one digit is always kept:
// 180 s is 500 units, "0500", shown as 0.05; 3600 s shows as 1.0.
QString hoursText(quint32 seconds)
{
    // Ten-thousandths of an hour: seconds * 10000 / 3600.
    const qint64 tenThousandths = LevelByte::divideHalfEven(qint64(seconds) * 25, 9);
    QString decimals = QString::number(tenThousandths % 10000).rightJustified(4, QLatin1Char('0'));
    while (decimals.size() > 1 && decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return QString::number(tenThousandths / 10000) + QLatin1Char('.') + decimals;
}

} // namespace CloBank
