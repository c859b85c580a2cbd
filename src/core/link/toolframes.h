#pragma once
// Tool command frames: [DALI address byte or special-command opcode, data, mode].
// The opcodes come from the command table (link/dalicommands.h), the
// bootloader frames from theirs (link/bootframes.h).

#include "core/link/bootframes.h"
#include "core/link/dalicommands.h"

#include <QByteArray>

namespace ToolFrame {

// Mode byte: how the interface tool handles the forward frame.
enum Mode : quint8 {
    SendOnce = 1,  // send once; the reply's status byte alone tells success
    SendTwice = 2, // first copy of a command DALI wants twice; the mode-1 copy follows
    Query = 3,     // send and return the backward frame
};

constexpr quint8 Broadcast = 255;    // broadcast command: data is the DALI opcode
constexpr quint8 BroadcastDapc = 254; // broadcast direct arc power: data is the level
constexpr quint8 SpecialDtr0 = DaliCommands::Dtr0;
constexpr quint8 SpecialDtr1 = DaliCommands::Dtr1;
constexpr quint8 SpecialWriteMemory = DaliCommands::WriteMemoryLocation;
constexpr quint8 SpecialEnableDeviceType = DaliCommands::EnableDeviceType;

// The pause the tool and the gear need after a frame before the next one of
// a run.
constexpr int FramePauseMs = 100;

inline QByteArray make(quint8 address, quint8 data, quint8 mode)
{
    QByteArray f(3, '\0');
    f[0] = static_cast<char>(address);
    f[1] = static_cast<char>(data);
    f[2] = static_cast<char>(mode);
    return f;
}

// A broadcast command of the table.
inline QByteArray broadcast(quint8 opcode, quint8 mode) { return make(Broadcast, opcode, mode); }

// Frames of the tool link itself.
inline QByteArray CMDCheckTool() { return broadcast(DaliCommands::QueryStatus, SendOnce); }
inline QByteArray CMDDTR1(quint8 bank) { return make(SpecialDtr1, bank, SendOnce); }
inline QByteArray CMDDTR0(quint8 location) { return make(SpecialDtr0, location, SendOnce); }
inline QByteArray CMDReadMemLocation() { return broadcast(DaliCommands::ReadMemoryLocation, Query); }
inline QByteArray CMDEnableMemBank2() { return broadcast(DaliCommands::EnableWriteMemory, SendTwice); }
inline QByteArray CMDEnableMemBank1() { return broadcast(DaliCommands::EnableWriteMemory, SendOnce); }
inline QByteArray CMDWriteMem(quint8 data) { return make(SpecialWriteMemory, data, Query); }

// Frames the windows and threads send through the link.
inline QByteArray presenceQuery() { return broadcast(DaliCommands::QueryControlGearPresent, Query); }
inline QByteArray storeActualLevel(quint8 mode)
{
    return broadcast(DaliCommands::StoreActualLevelInDtr0, mode);
}
inline QByteArray queryDtr0() { return broadcast(DaliCommands::QueryContentDtr0, Query); }
inline QByteArray recallMaxLevel() { return broadcast(DaliCommands::RecallMaxLevel, SendOnce); }
inline QByteArray directArcPower(quint8 level) { return make(BroadcastDapc, level, SendOnce); }

// The bootloader information request: does the driver run its bootloader?
inline QByteArray CMDReadBLInfo() { return BootFrames::build(BootFrames::Kind::InformationRequest); }

} // namespace ToolFrame
