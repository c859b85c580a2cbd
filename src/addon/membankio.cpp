/*
 * Moves numbers and byte runs between the program and a memory bank, one location per exchange.
 * Every write goes through unlock() first and compares each answer with the byte sent, so a
 * refused byte ends the operation. The stop function is asked before each access in the loops, and
 * a stop gives the same Failed as a link error.
 */
#include "addon/membankio.h"

#include "link/uartdrv.h"

namespace MemBankIO {

namespace {

// Without a stop function the operation runs to its end; the test also keeps an empty
// std::function from being called.
bool stopped(const StopFn &stop) { return stop && stop(); }

// Bank 1's identity numbers are paced: the pause before each access gives a
// slow gear time between the long runs of frames.
void pace(UARTSerial &link, const BankNumber &item)
{
    if (item.pauseMs > 0)
        link.clock().sleep(item.pauseMs);
}

} // namespace

bool unlock(UARTSerial &link, int bank)
{
    return link.WriteMemBank(bank, LockLocation, UnlockByte) == UnlockByte;
}

int readNumber(UARTSerial &link, const BankNumber &item, quint64 *number, const StopFn &stop)
{
    quint64 result = 0;
    for (int i = 0; i < item.width; ++i) {
        pace(link, item);
        // Asked after the pause, so a stop requested during the wait prevents the next access.
        if (stopped(stop))
            return Failed;
        const int byte = link.ReadMemBank(item.bank, item.first + i);
        if (byte == UARTSerial::ReadFailed)
            return Failed;
        result = (result << 8) | quint64(byte);
    }
    *number = result;
    return Done;
}

// Index 0 is the most significant byte: for width 3 and value 0x012345, index 0 shifts by 16 and
// gives 0x01, index 2 gives 0x45.
int numberByte(const BankNumber &item, quint64 value, int index)
{
    const int shift = 8 * (item.width - 1 - index);
    return int((value >> shift) & 0xFF);
}

int writeNumber(UARTSerial &link, const BankNumber &item, quint64 value, const StopFn &stop)
{
    if (stopped(stop) || !unlock(link, item.bank))
        return Failed;
    for (int k = 0; k < item.width; ++k) {
        // Only the order changes, not where a byte lives: with width 6 and lowFirst, index runs 5
        // down to 0 and the lowest byte still lands at first + 5.
        const int index = item.lowFirst ? item.width - 1 - k : k;
        pace(link, item);
        if (stopped(stop))
            return Failed;
        const int byte = numberByte(item, value, index);
        if (link.WriteMemBank(item.bank, item.first + index, byte) != byte)
            return Failed;
    }
    return Done;
}

// After Failed, *bytes holds the bytes read before the failure, so its size can be below count.
int readBytes(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
              const StopFn &stop)
{
    bytes->clear();
    for (int i = 0; i < count; ++i) {
        if (stopped(stop))
            return Failed;
        const int byte = link.ReadMemBank(bank, first + i);
        if (byte == UARTSerial::ReadFailed)
            return Failed;
        bytes->append(byte);
    }
    return Done;
}

int writeBytes(UARTSerial &link, int bank, int first, const QByteArray &bytes,
               const StopFn &stop)
{
    if (stopped(stop) || !unlock(link, bank))
        return Failed;
    for (int i = 0; i < bytes.size(); ++i) {
        if (stopped(stop))
            return Failed;
        // Char may be signed; without the cast a byte of 128 or more would turn negative and never
        // equal its answer.
        const int byte = quint8(bytes.at(i));
        if (link.WriteMemBank(bank, first + i, byte) != byte)
            return Failed;
    }
    return Done;
}

int readByte(UARTSerial &link, int bank, int location)
{
    return link.ReadMemBank(bank, location);
}

// A failed unlock skips the write altogether.
bool writeByte(UARTSerial &link, int bank, int location, quint8 byte)
{
    return unlock(link, bank) && link.WriteMemBank(bank, location, byte) == byte;
}

} // namespace MemBankIO
