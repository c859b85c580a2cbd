#pragma once
// Tool command frames: [DALI address byte or special-command opcode, data, mode].
// The DALI frames come from the rows of the command table
// (link/dalicommands.h), the bootloader frames from theirs (link/bootframes.h).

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
constexpr quint8 SpecialDtr0 = DaliCommands::at<DaliCommands::rowOf("DTR0")>().opcode;
constexpr quint8 SpecialDtr1 = DaliCommands::at<DaliCommands::rowOf("DTR1")>().opcode;
constexpr quint8 SpecialWriteMemory =
    DaliCommands::at<DaliCommands::rowOf("WRITE MEMORY LOCATION")>().opcode;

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

// The mode of a command's first (or only) frame: an answered command is a
// query, a command DALI wants twice starts with its mode-2 copy.
constexpr quint8 firstMode(const DaliCommands::Command &c)
{
    return c.answer ? Query : c.sendTwice ? SendTwice : SendOnce;
}

// The frame of a row. A gear command goes to `address` (a broadcast by
// default) with its opcode as data; a special command has its opcode as
// address byte and `parameter` as data.
inline QByteArray command(const DaliCommands::Command &c, quint8 mode, quint8 address = Broadcast,
                          quint8 parameter = 0)
{
    return c.addressing == DaliCommands::Addressing::Special ? make(c.opcode, parameter, mode)
                                                             : make(address, c.opcode, mode);
}
// The first (or only) frame of the command named `Row`, broadcast.
template <std::size_t Row>
QByteArray command(quint8 parameter = 0)
{
    const DaliCommands::Command &c = DaliCommands::at<Row>();
    return command(c, firstMode(c), Broadcast, parameter);
}
// The mode-1 copy that follows the first frame of a command sent twice.
template <std::size_t Row>
QByteArray secondCopy()
{
    static_assert(DaliCommands::at<Row>().sendTwice, "the command is sent once");
    return command(DaliCommands::at<Row>(), SendOnce);
}

using DaliCommands::rowOf;

// Frames of the tool link itself.
// The tool's check: QUERY STATUS sent once, so that only the tool's status
// byte comes back, whether a gear answers or not.
inline QByteArray CMDCheckTool()
{
    return command(DaliCommands::at<rowOf("QUERY STATUS")>(), SendOnce);
}
inline QByteArray CMDDTR1(quint8 bank) { return command<rowOf("DTR1")>(bank); }
inline QByteArray CMDDTR0(quint8 location) { return command<rowOf("DTR0")>(location); }
inline QByteArray CMDReadMemLocation() { return command<rowOf("READ MEMORY LOCATION")>(); }
inline QByteArray CMDEnableMemBank2() { return command<rowOf("ENABLE WRITE MEMORY")>(); }
inline QByteArray CMDEnableMemBank1() { return secondCopy<rowOf("ENABLE WRITE MEMORY")>(); }
inline QByteArray CMDWriteMem(quint8 data) { return command<rowOf("WRITE MEMORY LOCATION")>(data); }

// Broadcast DIRECT ARC POWER: the level itself is the command, no row of the table.
inline QByteArray directArcPower(quint8 level) { return make(BroadcastDapc, level, SendOnce); }

// The bootloader information request: does the driver run its bootloader?
inline QByteArray CMDReadBLInfo()
{
    return BootFrames::build(BootFrames::Kind::InformationRequest);
}

} // namespace ToolFrame
