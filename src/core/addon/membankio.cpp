/*
 * Turns numbers and byte strings into runs of single-byte accesses, which BankAccess carries out
 * on the link. Reading folds the bytes into a number from the most significant end, and writing
 * picks each byte out again by its index.
 */
#include "core/addon/membankio.h"

#include "core/link/uartdrv.h"

namespace MemBankIO {

BankOutcome readNumber(UARTSerial &link, const BankNumber &item, quint64 *number,
                       const StopFn &stop)
{
    QVector<int> bytes;
    // Bank 1's identity numbers are paced: the pause before each access gives
    // a slow gear time between the long runs of frames.
    const BankOutcome outcome =
        BankAccess::readRun(link, item.bank, item.first, item.width, &bytes, stop, item.pauseMs);
    if (!outcome.ok())
        return outcome;
    quint64 result = 0;
    for (int byte : bytes)
        result = (result << 8) | quint64(byte);
    *number = result;
    return outcome;
}

int numberByte(const BankNumber &item, quint64 value, int index)
{
    // With width 3, index 0 shifts by 16 and yields the top byte. A width of at most 8 keeps the
    // shift below 64.
    const int shift = 8 * (item.width - 1 - index);
    return int((value >> shift) & 0xFF);
}

BankOutcome writeNumber(UARTSerial &link, const BankNumber &item, quint64 value,
                        const StopFn &stop)
{
    BankAccess::BankWrites writes;
    for (int k = 0; k < item.width; ++k) {
        // Only the sending order changes: with lowFirst a width of 3 goes out as index 2, 1, 0,
        // each byte still at its own location.
        const int index = item.lowFirst ? item.width - 1 - k : k;
        writes.append({item.first + index, numberByte(item, value, index)});
    }
    BankAccess::WriteRules rules;
    rules.pauseBeforeEachMs = item.pauseMs;
    return BankAccess::writeRun(link, item.bank, writes, stop, rules);
}

BankOutcome readBytes(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
                      const StopFn &stop)
{
    return BankAccess::readRun(link, bank, first, count, bytes, stop);
}

BankOutcome writeBytes(UARTSerial &link, int bank, int first, const QByteArray &bytes,
                       const StopFn &stop)
{
    QVector<int> values;
    for (const char c : bytes)
        values.append(quint8(c));
    return BankAccess::writeRun(link, bank, BankAccess::runAt(first, values), stop);
}

bool writeByte(UARTSerial &link, int bank, int location, quint8 byte)
{
    return BankAccess::writeRun(link, bank, {{location, byte}}).ok();
}

} // namespace MemBankIO
