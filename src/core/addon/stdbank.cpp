/*
 * Converts the dimming profile between the values shown and the bytes of its bank, and runs the
 * exchanges for them. Times become step counts from the mode's base time, so the same mode index
 * must be used in both directions. Both writes check their values before anything is sent, which
 * also catches the -1 that shiftToByte returns for a shift out of range.
 */
#include "core/addon/stdbank.h"

#include "core/addon/levelbyte.h"
#include "core/link/uartdrv.h"

namespace StdBank {

namespace {

// The exact size matters as well as the range: a sixth count would land on location 9, outside the
// time block.
bool allBytes(const QList<int> &values)
{
    for (int v : values) {
        if (v < 0 || v > 255)
            return false;
    }
    return values.size() == Steps;
}

constexpr int DaySeconds = 24 * 3600;

} // namespace

int modeByte(int index)
{
    // Indexed by selector position, so reordering the selector means reordering these bytes. An
    // index out of range gets the byte of index 0.
    static const int bytes[Modes] = {3, 1, 2, 5};
    return index >= 0 && index < Modes ? bytes[index] : bytes[0];
}

int modeIndex(int byte)
{
    for (int i = 0; i < Modes; ++i) {
        if (modeByte(i) == byte)
            return i;
    }
    return 0;
}

QTime baseTime(int index)
{
    return index == MidnightCentricIndex ? QTime(12, 0) : QTime(0, 0);
}

QList<QTime> presetTimes(int index)
{
    if (index == MidnightCentricIndex)
        return {QTime(16, 0), QTime(20, 0), QTime(1, 0), QTime(3, 0), QTime(5, 0)};
    return {QTime(2, 0), QTime(5, 0), QTime(6, 0), QTime(12, 0), QTime(16, 0)};
}

int shiftToByte(int shift)
{
    if (shift < -MaxShift || shift > MaxShift)
        return -1;
    // Two's complement in one byte: -30 is stored as 226, and shiftFromByte returns 226 - 256 =
    // -30.
    return shift < 0 ? shift + 256 : shift;
}

int shiftFromByte(int byte)
{
    return byte >= 128 ? byte - 256 : byte;
}

int stepCount(const QTime &clock, int index)
{
    int seconds = baseTime(index).secsTo(clock);
    // In midnight centric mode 1:00 lies 39600 s before the base; adding a day gives 46800 s, or
    // 130 steps. It also meets divideHalfEven's need for a non-negative numerator.
    if (seconds < 0)
        seconds += DaySeconds;
    return int(LevelByte::divideHalfEven(seconds, StepSeconds));
}

QTime stepTime(int count, int index)
{
    // addSecs wraps at midnight, so count 130 from 12:00 comes back as 1:00.
    return baseTime(index).addSecs(count * StepSeconds);
}

int parameterLocation(int code)
{
    // Code 7 is step 2, field Level, hence location 12.
    const int step = stepOfCode(code);
    switch (fieldOfCode(code)) {
    case Field::Time:
        return FirstTimeLocation + step;
    case Field::Level:
        return FirstLevelLocation + step;
    case Field::Fade:
        break;
    }
    return FirstFadeLocation + step;
}

int readMode(UARTSerial &link)
{
    return link.ReadMemBank(Bank, ModeLocation);
}

int readShift(UARTSerial &link)
{
    return link.ReadMemBank(Bank, ShiftLocation);
}

bool writeMode(UARTSerial &link, int mode, int shiftByte)
{
    if (mode < 0 || mode > 255 || shiftByte < 0 || shiftByte > 255)
        return false;
    BankAccess::WriteRules rules;
    rules.pauseBeforeEachMs = ModeWritePauseMs;
    return BankAccess::writeRun(link, Bank, {{ModeLocation, mode}, {ShiftLocation, shiftByte}},
                                {}, rules)
        .ok();
}

BankOutcome writeParameters(UARTSerial &link, const QList<int> &counts,
                            const QList<int> &levelBytes, const QList<int> &fades,
                            const BankAccess::StopFn &stop)
{
    // A value outside a byte would reach the driver wrapped by the frame.
    if (!allBytes(counts) || !allBytes(levelBytes) || !allBytes(fades))
        return BankOutcome::failedAt(-1);
    // Three separate runs leave the locations between the blocks alone, among them the shift byte
    // at 16, which writeMode handles.
    const BankAccess::BankWrites writes = BankAccess::runAt(FirstTimeLocation, counts.toVector())
        + BankAccess::runAt(FirstLevelLocation, levelBytes.toVector())
        + BankAccess::runAt(FirstFadeLocation, fades.toVector());
    return BankAccess::writeRun(link, Bank, writes, stop);
}

} // namespace StdBank
