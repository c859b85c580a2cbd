#pragma once
// Where each driver setting lives in the driver's memory banks. How the three
// driver families differ is the family table's (common/familytable.h).

#include "core/common/familytable.h"
#include "core/link/toolframes.h"

#include <QString>
#include <QtGlobal>

// One byte of a memory bank.
struct MemLocation
{
    int bank;
    int location;
};

namespace SettingsMap {

constexpr MemLocation ProductIndexHigh{2, 3};
constexpr MemLocation ProductIndexLow{2, 4};
// Bit 0 output 1, bit 1 output 2, bit 2 output 3; bit 0 is always set.
constexpr MemLocation ChannelMask{3, 3};
constexpr int CurrentBank = 3;
// High byte of each output's current in mA; the low byte follows.
constexpr int CurrentLocation[3] = {4, 7, 10};
constexpr int CurrentMin = 700;
constexpr int CurrentMax = 2000;
constexpr MemLocation AddressMode{8, 4};  // 0 single address, 1 multiple addresses
constexpr MemLocation BusPower{201, 6};   // 0 disabled, 1 enabled
constexpr MemLocation OtpTrigger{4, 11};  // degrees Celsius
constexpr MemLocation OtpEnd{4, 13};      // always trigger + 10
constexpr int OtpMin = 70;
constexpr int OtpMax = 130;
constexpr int OtpHysteresis = 10;
constexpr MemLocation NtcType{6, 63};     // 0 = 33 kOhm, 1 = 10 kOhm

// Pauses the driver needs after an unlock before it takes the next write.
constexpr int ChannelUnlockPauseMs = 200;
// After RECALL MAX LEVEL before programming the current.
constexpr int RecallPauseMs = 100;

} // namespace SettingsMap

// True when the text is not empty and holds only the digits 0 to 9.
bool isDecimalDigits(const QString &text);

// Output current limits: at most 700 gives 700, at least 2000 gives 2000.
int clampCurrent(qint64 mA);
// OTP trigger point limits: 70 to 130 degrees Celsius.
int clampOtpTrigger(qint64 celsius);

// Channel mask written when box `box` (2 or 3) of a three-channel driver is
// switched, given whether the other switchable box is checked.
int threeChannelMask(int box, bool enable, bool otherChecked);
// Two-channel driver: its CH02 is output 3.
int twoChannelMask(bool enable);

// The value of a digits-only text, saturated at a large bound so that a long
// run of digits clamps like any other too-large value instead of wrapping.
qint64 decimalValue(const QString &digits);
