#pragma once
// The standard DALI settings, the status byte, the direct level commands and
// the bank-0 identity of the driver, as plain exchanges over the tool link.

#include "core/addon/bankitems.h"
#include "core/link/toolframes.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class UARTSerial;

namespace DaliConfig {

// DALI command opcodes (IEC 62386-102, and -207 behind ENABLE DEVICE TYPE 6),
// by their rows of the command table.
namespace Opcode {
constexpr quint8 Off = DaliCommands::Off;
constexpr quint8 Up = DaliCommands::Up;
constexpr quint8 Down = DaliCommands::Down;
constexpr quint8 RecallMaxLevel = DaliCommands::RecallMaxLevel;
constexpr quint8 RecallMinLevel = DaliCommands::RecallMinLevel;
constexpr quint8 SetSystemFailureLevel = DaliCommands::SetSystemFailureLevel;
constexpr quint8 SetPowerOnLevel = DaliCommands::SetPowerOnLevel;
constexpr quint8 SetFadeTime = DaliCommands::SetFadeTime;
constexpr quint8 SetFadeRate = DaliCommands::SetFadeRate;
constexpr quint8 SetExtendedFadeTime = DaliCommands::SetExtendedFadeTime;
constexpr quint8 QueryStatus = DaliCommands::QueryStatus;
constexpr quint8 QueryPowerOnLevel = DaliCommands::QueryPowerOnLevel;
constexpr quint8 QuerySystemFailureLevel = DaliCommands::QuerySystemFailureLevel;
constexpr quint8 QueryFadeTimeFadeRate = DaliCommands::QueryFadeTimeFadeRate;
constexpr quint8 QueryExtendedFadeTime = DaliCommands::QueryExtendedFadeTime;
constexpr quint8 SelectDimmingCurve = DaliCommands::SelectDimmingCurve; // device type 6
constexpr quint8 QueryDimmingCurve = DaliCommands::QueryDimmingCurve;   // device type 6
constexpr quint8 LedDeviceType = DaliCommands::LedDeviceType;
} // namespace Opcode

// Pause after every frame of a run but the last; the tool and the gear need it.
constexpr int FramePauseMs = ToolFrame::FramePauseMs;
// Reply poll of a query: two 0.1-s polls.
constexpr int QueryPolls = 2;

// The command frames of the configuration tab, built per call.
inline QByteArray CMDDTR0(quint8 v) { return ToolFrame::CMDDTR0(v); }
using ToolFrame::broadcast;
inline QByteArray CMDEnableDeviceType6()
{
    return ToolFrame::make(ToolFrame::SpecialEnableDeviceType, Opcode::LedDeviceType,
                           ToolFrame::SendOnce);
}
// The six settings: the command's two copies (mode 2, then mode 1) and the
// query that checks it. These frames are the settings' one definition.
inline QByteArray CMDSetPowerOnLevel2()
{
    return broadcast(Opcode::SetPowerOnLevel, ToolFrame::SendTwice);
}
inline QByteArray CMDSetPowerOnLevel1()
{
    return broadcast(Opcode::SetPowerOnLevel, ToolFrame::SendOnce);
}
inline QByteArray CMDQueryPowerOnLevel()
{
    return broadcast(Opcode::QueryPowerOnLevel, ToolFrame::Query);
}
inline QByteArray CMDSetSysFailLevel2()
{
    return broadcast(Opcode::SetSystemFailureLevel, ToolFrame::SendTwice);
}
inline QByteArray CMDSetSysFailLevel1()
{
    return broadcast(Opcode::SetSystemFailureLevel, ToolFrame::SendOnce);
}
inline QByteArray CMDQuerySysFailureLevel()
{
    return broadcast(Opcode::QuerySystemFailureLevel, ToolFrame::Query);
}
inline QByteArray CMDSelectDimCurve2()
{
    return broadcast(Opcode::SelectDimmingCurve, ToolFrame::SendTwice);
}
inline QByteArray CMDSelectDimCurve1()
{
    return broadcast(Opcode::SelectDimmingCurve, ToolFrame::SendOnce);
}
inline QByteArray CMDQueryDimCurve()
{
    return broadcast(Opcode::QueryDimmingCurve, ToolFrame::Query);
}
inline QByteArray CMDSetFadeTime2() { return broadcast(Opcode::SetFadeTime, ToolFrame::SendTwice); }
inline QByteArray CMDSetFadeTime1() { return broadcast(Opcode::SetFadeTime, ToolFrame::SendOnce); }
// The fade time and the fade rate answer the same query.
inline QByteArray CMDQueryFadeTime()
{
    return broadcast(Opcode::QueryFadeTimeFadeRate, ToolFrame::Query);
}
inline QByteArray CMDSetExFadeTime2()
{
    return broadcast(Opcode::SetExtendedFadeTime, ToolFrame::SendTwice);
}
inline QByteArray CMDSetExFadeTime1()
{
    return broadcast(Opcode::SetExtendedFadeTime, ToolFrame::SendOnce);
}
inline QByteArray CMDQueryExFadeTime()
{
    return broadcast(Opcode::QueryExtendedFadeTime, ToolFrame::Query);
}
inline QByteArray CMDSetFadeRate2() { return broadcast(Opcode::SetFadeRate, ToolFrame::SendTwice); }
inline QByteArray CMDSetFadeRate1() { return broadcast(Opcode::SetFadeRate, ToolFrame::SendOnce); }

inline QByteArray CMDQueryStatus() { return broadcast(Opcode::QueryStatus, ToolFrame::Query); }
inline QByteArray CMDDAPC(quint8 level) { return ToolFrame::directArcPower(level); }
inline QByteArray CMDOff() { return broadcast(Opcode::Off, ToolFrame::SendOnce); }
inline QByteArray CMDUp() { return broadcast(Opcode::Up, ToolFrame::SendOnce); }
inline QByteArray CMDDown() { return broadcast(Opcode::Down, ToolFrame::SendOnce); }
inline QByteArray CMDRecallMaxLevel()
{
    return broadcast(Opcode::RecallMaxLevel, ToolFrame::SendOnce);
}
inline QByteArray CMDRecallMinLevel()
{
    return broadcast(Opcode::RecallMinLevel, ToolFrame::SendOnce);
}

// The six settings of the tab.
enum class Setting {
    PowerOnLevel,
    SystemFailureLevel,
    DimmingCurve,
    FadeTime,
    ExtendedFadeTime,
    FadeRate,
};

// How the value queried back is compared with the value loaded into DTR0.
enum class Check {
    Equal,
    HighNibble, // QUERY FADE TIME/FADE RATE: the fade time sits in bits 7..4
    LowNibble,  // ... and the fade rate in bits 3..0
};

// One setting as the gear takes it: DTR0, the command sent twice, the query.
struct SettingCommand
{
    QByteArray (*set2)(); // first copy of the command, mode 2
    QByteArray (*set1)(); // second copy, mode 1
    QByteArray (*query)();
    bool deviceType6;  // ENABLE DEVICE TYPE 6 before the command and before the query
    bool leadingPause; // a pause before the DTR0 load
    Check check;
};
const SettingCommand &settingCommand(Setting setting);

// DTR0 values from the tab's item indexes.
// Base index 0..15 stands for base 1..16; multiplier index 0..3.
inline int extendedFadeTimeValue(int baseIndex, int multiplierIndex)
{
    return multiplierIndex * 16 + baseIndex;
}
// Item 0 is fade rate 1: DALI has no fade rate 0.
inline int fadeRateValue(int index) { return index + 1; }

bool checkAnswer(Setting setting, int dtr0, int answer);

struct SettingResult
{
    bool ok = false;
    int answer = -1; // the queried value, or -1 when no good reply came
};

// Loads DTR0, sends the setting command twice (wrapped in ENABLE DEVICE TYPE 6
// for the dimming curve) and queries it back, all as one run under the link's
// lock. Fails at once when the tool is lost or a frame cannot be written.
SettingResult applySetting(UARTSerial &link, Setting setting, int dtr0);

// One query frame with its reply poll, under the link's lock: the backward
// frame, or UARTSerial::ReadFailed.
int query(UARTSerial &link, const QByteArray &frame);
inline int readStatus(UARTSerial &link) { return query(link, CMDQueryStatus()); }

// Bits of the status byte.
enum StatusBit {
    ControlGearFailure = 0,
    LampFailure = 1,
    LampOn = 2,
    LimitError = 3,
    FadeRunning = 4,
    ResetState = 5,
    ShortAddressMissing = 6,
    PowerCycleSeen = 7,
};
inline int statusFlag(int status, StatusBit bit) { return (status >> bit) & 1; }

// Sends one direct command. No reply is read; the pause under the lock lets
// the tool's acknowledgement arrive, so the next exchange's drain discards it
// instead of taking it for its own reply. False when the tool is lost or the
// port cannot be written.
bool sendDirect(UARTSerial &link, const QByteArray &frame);

// A number in bank 0, most significant byte at the lowest location.
struct Bank0Number
{
    int first;
    int count;
};
// The place of a bank-0 number: its row of the item table (addon/bankitems.h).
constexpr Bank0Number bank0Number(const BankItem &item) { return {item.location, item.width}; }
inline constexpr Bank0Number Gtin = bank0Number(BankItems::Table[BankItems::index(0, "gtin")]);
inline constexpr Bank0Number Identification =
    bank0Number(BankItems::Table[BankItems::index(0, "identification")]);

inline quint64 appendByte(quint64 number, int byte) { return number * 256 + quint64(byte); }

// Reads the bytes in ascending order with a pause between two reads and
// assembles the number. Returns 0, or UARTSerial::ReadFailed at the first
// failed read. `stop` is asked before each read; a stopped read also returns
// ReadFailed.
int readBank0Number(UARTSerial &link, Bank0Number item, quint64 *number,
                    const std::function<bool()> &stop = {});

// The all-tab read: codes 0..19 are its steps, 255 its failure.
enum AllTabCode {
    AllPowerOnLevel = 0,
    AllSystemFailureLevel = 1,
    AllDimmingCurve = 2,
    AllFadeTimeFadeRate = 3,
    AllExtendedFadeTime = 4,
    AllGtinFirst = 5,
    AllGtinLast = 10,
    AllIdFirst = 11,
    AllIdLast = 18,
    AllStatus = 19,
    AllFailed = 255,
};
// The frames the all-tab read sends. Its worker keeps a copy of its own;
// they are the configuration tab's frames, byte for byte.
struct AllTabFrames
{
    QByteArray CMDQueryPowerOnLevel = DaliConfig::CMDQueryPowerOnLevel();
    QByteArray CMDQuerySysFailureLevel = DaliConfig::CMDQuerySysFailureLevel();
    QByteArray CMDEnableDeviceType6 = DaliConfig::CMDEnableDeviceType6();
    QByteArray CMDQueryDimCurve = DaliConfig::CMDQueryDimCurve();
    QByteArray CMDQueryFadeTime = DaliConfig::CMDQueryFadeTime();
    QByteArray CMDQueryExFadeTime = DaliConfig::CMDQueryExFadeTime();
    QByteArray CMDQueryStatus = DaliConfig::CMDQueryStatus();
};

// The byte of one step, or UARTSerial::ReadFailed.
int readAllTabStep(UARTSerial &link, int code, const AllTabFrames &frames = AllTabFrames());

// What the tab's combo boxes show for a value read from the gear; -1 where
// no item stands for the value, so nothing wrong is shown as if valid.
int dimCurveIndex(int curve);
inline int fadeTimeIndex(int fadeByte) { return (fadeByte >> 4) & 0x0F; }
int fadeRateIndex(int fadeByte);
inline int extendedFadeBaseIndex(int exByte) { return exByte & 0x0F; }
int extendedFadeMultiplierIndex(int exByte);

constexpr int FadeRateItems = 15;
constexpr int MultiplierItems = 4;

} // namespace DaliConfig
