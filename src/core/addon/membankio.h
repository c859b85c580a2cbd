#pragma once
// Reads and writes of the DALI-2 memory-bank items (luminaire information,
// energy reporting, diagnostics and maintenance) as plain exchanges over the
// tool link. Each byte access is one transaction of the link; nothing holds
// the link's lock between two of them.

#include "core/link/bankaccess.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

class UARTSerial;

namespace MemBankIO {

using BankAccess::StopFn;

// An unsigned number stored most significant byte first.
struct BankNumber
{
    int bank;
    int first;
    int width;           // bytes, 1 to 8
    int pauseMs = 0;     // pause before every byte access (after the unlock for a write)
    bool lowFirst = false; // write order: least significant byte first
};

// A right-aligned ASCII text block: zero bytes pad it in front of the text.
struct TextBlock
{
    int first;
    int size;
};

// Reads the number's bytes in ascending order; at a failure *number is left
// as it was.
BankOutcome readNumber(UARTSerial &link, const BankNumber &item, quint64 *number,
               const StopFn &stop = {});
// The byte written at location first + index for a number: bits above the
// item's width are dropped.
int numberByte(const BankNumber &item, quint64 value, int index);
// Unlocks, then writes every byte, each verified; ends at the first answer
// that differs from its byte (earlier bytes stay written).
BankOutcome writeNumber(UARTSerial &link, const BankNumber &item, quint64 value,
                const StopFn &stop = {});

// count bytes from `first`, ascending, without pauses.
BankOutcome readBytes(UARTSerial &link, int bank, int first, int count, QVector<int> *bytes,
              const StopFn &stop = {});
// Unlocks, then writes the bytes in ascending location order, each verified.
BankOutcome writeBytes(UARTSerial &link, int bank, int first, const QByteArray &bytes,
               const StopFn &stop = {});

// One byte, or UARTSerial::ReadFailed.
using BankAccess::readByte;
// Unlocks and writes one byte; true when both were answered as sent.
bool writeByte(UARTSerial &link, int bank, int location, quint8 byte);

} // namespace MemBankIO
