#pragma once
// Where the driver keeps its smart timer dim profile (memory bank 6): the
// mode table, the 6-minute time grid, and the exchanges that read and write it.

#include "core/link/bankaccess.h"

#include <QList>
#include <QTime>

class UARTSerial;

namespace StdBank {

constexpr int Bank = 6;
constexpr int ModeLocation = 3;
// Five steps: 6-minute counts at 4..8, level bytes at 10..14, fade seconds at 17..21.
constexpr int Steps = 5;
constexpr int FirstTimeLocation = 4;
constexpr int FirstLevelLocation = 10;
constexpr int ShiftLocation = 16;
constexpr int FirstFadeLocation = 17;

constexpr int StepSeconds = 360;
constexpr int MaxFadeSeconds = 10;
// Midnight shift in minutes, stored as a signed byte.
constexpr int MaxShift = 120;

// The modes in the order of the window's selector.
constexpr int Modes = 4;
constexpr int MidnightCentricIndex = 2;
int modeByte(int index);
// Index of a stored mode byte; an unknown byte is "Disable" (index 0).
int modeIndex(int byte);
// Only midnight centric mode uses a midnight shift.
inline bool shiftEditable(int index) { return index == MidnightCentricIndex; }
// The time the steps of a mode count from: 12:00 for midnight centric mode
// (its steps run to 12:00 of the next day), 00:00 otherwise.
QTime baseTime(int index);
// The step times a mode starts from when it gets selected.
QList<QTime> presetTimes(int index);

// The stored byte of a shift, or -1 outside -120..120.
int shiftToByte(int shift);
int shiftFromByte(int byte);

// A clock time as the number of 6-minute steps after the mode's base, a
// half step going to the even count. A clock time before 12:00 lies on the
// next day in midnight centric mode.
int stepCount(const QTime &clock, int index);
// The clock time of a step count.
QTime stepTime(int count, int index);

// The parameter read: fifteen codes, per step its time (3k), level (3k + 1)
// and fade time (3k + 2) for step index k.
constexpr int ParameterCodes = 15;
enum class Field { Time, Level, Fade };
inline Field fieldOfCode(int code) { return Field(code % 3); }
inline int stepOfCode(int code) { return code / 3; }
int parameterLocation(int code);

// The mode byte or the shift byte, or UARTSerial::ReadFailed.
int readMode(UARTSerial &link);
int readShift(UARTSerial &link);
// Unlocks the bank, then writes the mode byte and the shift byte with a
// pause before each; false at the first answer that differs.
bool writeMode(UARTSerial &link, int mode, int shiftByte);
constexpr int ModeWritePauseMs = 100;

// Unlocks the bank and writes the counts, the level bytes and the fade
// times. Fails at the first answer that differs, at a value outside a byte
// (nothing sent), or stops when `stop` answers true.
BankOutcome writeParameters(UARTSerial &link, const QList<int> &counts,
                            const QList<int> &levelBytes, const QList<int> &fades,
                            const BankAccess::StopFn &stop = {});

} // namespace StdBank
