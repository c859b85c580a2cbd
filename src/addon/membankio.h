#pragma once
// Reads and writes of the DALI-2 memory-bank items (luminaire information,
// energy reporting, diagnostics and maintenance) as plain exchanges over the
// tool link. Each byte access is one transaction of the link; nothing holds
// the link's lock between two of them.

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

#include <functional>

class UARTSerial;

namespace MemBankIO {

// Result codes of the item workers.
constexpr int Done = 0;
constexpr int Failed = 255;

// DALI lock byte: 0x55 at location 2 opens a bank's lockable bytes for writing.
constexpr int LockLocation = 2;
constexpr int UnlockByte = 0x55;

// Asked before every byte access; a stopped operation ends as failed.
using StopFn = std::function<bool()>;

// An unsigned number stored most significant byte first.
struct BankNumber
{
    int bank;
    int first;
    int width;           // bytes, 1 to 8
    int pauseMs = 0;     // pause before every byte access (after the unlock for a write)
    bool lowFirst = false; // write order: least significant byte first
};

// Writes the unlock byte; true when the driver answered it.
bool unlock(UARTSerial &link, int bank);

// Reads the number's bytes in ascending order. Done, or Failed at the first
// byte that does not come; *number is then undefined.
int readNumber(UARTSerial &link, const BankNumber &item, quint64 *number,
               const StopFn &stop = {});
// The byte written at location first + index for a number: bits above the
// item's width are dropped.
int numberByte(const BankNumber &item, quint64 value, int index);
// Unlocks, then writes every byte, each verified. Done, or Failed at the
// first answer that differs from its byte (earlier bytes stay written).
int writeNumber(UARTSerial &link, const BankNumber &item, quint64 value,
                const StopFn &stop = {});

// count bytes from `first`, ascending, without pauses.
int readBytes(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
              const StopFn &stop = {});
// Unlocks, then writes the bytes in ascending location order, each verified.
int writeBytes(UARTSerial &link, int bank, int first, const QByteArray &bytes,
               const StopFn &stop = {});

// One byte, or UARTSerial::ReadFailed.
int readByte(UARTSerial &link, int bank, int location);
// Unlocks and writes one byte; true when both were answered as sent.
bool writeByte(UARTSerial &link, int bank, int location, quint8 byte);

} // namespace MemBankIO
