#pragma once
// The driver-settings exchanges of the main windows and their threads, as
// plain code over the tool link.

#include "core/driver/settingsmap.h"
#include "core/link/bankaccess.h"

#include <QList>

class UARTSerial;

namespace DriverOps {

// Broadcast way: writes are sent but no answer is judged. JudgeInOneRun
// judges every answer too, and writes a setting's bytes under one unlock
// (BankAccess::writeRunFast), as the production line does.
enum class Verify { Judge, Broadcast, JudgeInOneRun };

// Unlocks `bank`, pauses, and writes each (location, byte) in order. The
// first answer that differs from its byte fails the run. The unlock's answer
// is judged only when judgeUnlock is set. Holds the link's lock throughout.
bool writeBank(UARTSerial &link, int bank, int pauseAfterUnlockMs,
               const QList<QPair<int, int>> &writes, Verify verify, bool judgeUnlock = false);

bool writeChannelMask(UARTSerial &link, int mask, Verify verify);
bool writeAddressMode(UARTSerial &link, int index, int pauseAfterUnlockMs, Verify verify);
bool writeBusPower(UARTSerial &link, int index, Verify verify);
// Trigger point and end point in bank 4, then the NTC type in bank 6.
bool writeOtp(UARTSerial &link, int trigger, int ntcIndex, Verify verify);

// Result codes of a read, reported beside its value.
constexpr int ReadDone = BankAccess::Done;
constexpr int ReadNotDone = BankAccess::Failed;

// A value read from the driver and whether the read succeeded. A two-byte
// value can be 65535 (an erased bank holds 255, 255), so the failure sentinel
// cannot tell a failure from a value there; the result says which it is.
struct Reading
{
    int result = ReadNotDone;
    int value = 0; // UARTSerial::ReadFailed when the read failed
    bool ok() const { return result == ReadDone; }
};

// One byte, or UARTSerial::ReadFailed.
int readByte(UARTSerial &link, MemLocation where);
// A 16-bit value, high byte at `location`. Both bytes are always read; the
// read fails when either of them does.
Reading readWord(UARTSerial &link, int bank, int location);

// Output current thread: RECALL MAX LEVEL, unlock bank 3 (the answer must be
// 85), then the current of `channel` (0 all outputs, 1 to 3 one output).
// Returns 0 on success and 255 on failure.
int programOutputCurrent(UARTSerial &link, int channel, int mA, Verify verify);
// Single-channel driver: unlock, then output 1's two bytes, no recall.
bool programSingleCurrent(UARTSerial &link, int mA, Verify verify);

// Broadcast DIRECT ARC POWER to `level`; nothing comes back to judge.
void directArcPower(UARTSerial &link, int level);

// Actual level: STORE ACTUAL LEVEL IN DTR0 twice, then QUERY CONTENT DTR0.
// The level, or ReadFailed.
int readActualLevel(UARTSerial &link);

// Read-all steps, by their report codes.
enum ReadAllStep {
    StepBusPower = 1,
    StepCurrent = 2,
    StepOtpTrigger = 3,
    StepLevel = 4,
    StepAddressMode = 5,
    StepChannelMask = 6,
    StepNtcType = 8,
};
QList<int> readAllSteps(DriverFamily family);
// The step's value; a bus-power value other than 0 and 1 fails the step too.
Reading readAllStep(UARTSerial &link, int step);

} // namespace DriverOps
