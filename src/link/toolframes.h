#pragma once
// Tool command frames: [DALI address byte or special-command opcode, data, mode].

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
constexpr quint8 SpecialDtr0 = 163;
constexpr quint8 SpecialDtr1 = 195;
constexpr quint8 SpecialWriteMemory = 199;
constexpr quint8 SpecialEnableDeviceType = 193;

inline QByteArray make(quint8 address, quint8 data, quint8 mode)
{
    QByteArray f(3, '\0');
    f[0] = static_cast<char>(address);
    f[1] = static_cast<char>(data);
    f[2] = static_cast<char>(mode);
    return f;
}

// Frames of the tool link itself.
inline QByteArray CMDCheckTool() { return make(Broadcast, 0x90, SendOnce); } // QUERY STATUS
inline QByteArray CMDDTR1(quint8 bank) { return make(SpecialDtr1, bank, SendOnce); }
inline QByteArray CMDDTR0(quint8 location) { return make(SpecialDtr0, location, SendOnce); }
inline QByteArray CMDReadMemLocation() { return make(Broadcast, 0xC5, Query); }
inline QByteArray CMDEnableMemBank2() { return make(Broadcast, 0x81, SendTwice); }
inline QByteArray CMDEnableMemBank1() { return make(Broadcast, 0x81, SendOnce); }
inline QByteArray CMDWriteMem(quint8 data) { return make(SpecialWriteMemory, data, Query); }

// Frames the windows and threads send through the link.
inline QByteArray presenceQuery() { return make(Broadcast, 0x91, Query); }
inline QByteArray storeActualLevel(quint8 mode) { return make(Broadcast, 0x21, mode); }
inline QByteArray queryDtr0() { return make(Broadcast, 0x98, Query); }
inline QByteArray recallMaxLevel() { return make(Broadcast, 0x05, SendOnce); }
inline QByteArray directArcPower(quint8 level) { return make(BroadcastDapc, level, SendOnce); }

// The bootloader information request: does the driver run its bootloader?
inline QByteArray CMDReadBLInfo() { return QByteArray("\xFA\x04\x01\xFF", 4); }

} // namespace ToolFrame
