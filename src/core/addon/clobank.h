#pragma once
// Where the driver keeps its constant lumen output profile (memory bank 5),
// and the exchanges that read and write it.

#include "core/link/bankaccess.h"

#include <QList>
#include <QString>
#include <QtGlobal>

class UARTSerial;

namespace CloBank {

constexpr int Bank = 5;
// 0: constant lumen output disabled; any other value: enabled.
constexpr int EnableLocation = 3;
// Eight steps: the times (thousands of hours) at 4..11, the level bytes at 12..19.
constexpr int Steps = 8;
constexpr int FirstTimeLocation = 4;
constexpr int FirstLevelLocation = 12;
// Three current-time blocks of four bytes (seconds, most significant first).
constexpr int FirstBlockLocation = 20;
constexpr int BlockBytes = 4;
constexpr int Blocks = 3;

// Result code of the write workers beside BankAccess::Done and Failed.
constexpr int BadLists = 254; // the step lists are not eight bytes each

// The enable byte, or UARTSerial::ReadFailed.
int readEnable(UARTSerial &link);
// Unlocks the bank and writes 1 (on) or 0 (off) to the enable byte. Only an
// exchange without answer fails it; the answered byte is not compared.
bool setEnable(UARTSerial &link, bool on);

// The information read: sixteen codes, step k's time (code 2k - 2) before
// its level (code 2k - 1), with a pause before every read.
constexpr int InfoCodes = 16;
constexpr int InfoReadPauseMs = 300;
int infoLocation(int code);
inline bool isTimeCode(int code) { return code % 2 == 0; }
// Step index 0..7 of a code.
inline int stepOfCode(int code) { return code / 2; }

// Unlocks the bank and writes the eight times, then the eight level bytes.
// BadLists (nothing sent), or the outcome's code: Failed at the first answer
// that differs from the byte written. `stop` is asked before each write.
int writeInfo(UARTSerial &link, const QList<int> &times, const QList<int> &levelBytes,
              const BankAccess::StopFn &stop = {});

// The current-time blocks (1..3) that the family of an add-on window family
// code keeps, in the order they are read and cleared (the family table); all
// three for a code of no family.
QList<int> currentTimeBlocks(int family);
constexpr int CurrentTimeReadPauseMs = 200;
// Reads one block, with a pause before each byte. False at a failed (or
// stopped) read.
bool readCurrentTime(UARTSerial &link, int block, quint32 *seconds,
                     const BankAccess::StopFn &stop = {});
// Unlocks the bank and writes values[block - 1] into each block the family
// keeps; ends at the first answer that differs.
BankOutcome writeCurrentTimes(UARTSerial &link, const QList<quint32> &values, int family,
                              const BankAccess::StopFn &stop = {});

// Seconds as hours, rounded to four decimals and printed in shortest form
// with at least one decimal digit: 0 -> "0.0", 3600 -> "1.0", 1000 -> "0.2778".
QString hoursText(quint32 seconds);

} // namespace CloBank
