#pragma once
// The driver bootloader's frames, each declared once: its command byte, the
// parameter bytes it carries and what it does. The bootloader protocol
// builds its frames from these rows (firmware/blprotocol.cpp) and the log
// decoder names frames by them (link/framedecoder.cpp).
//
// A frame is [250, length, command, parameters..., sum of the preceding
// bytes mod 256].

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>

namespace BootFrames {

constexpr quint8 FrameStart = 250;

enum class Kind : quint8 {
    InformationRequest,
    BlockAnnouncement, // parameters 5, block size (2 bytes), block sum (2 bytes)
    ExitUpdateMode,
    InformationItem,   // parameters item, value (4 bytes, most significant first)
    InformationByte,   // parameters item, value (1 byte)
    EraseFlash,
    EnterUpdateMode,
    AutoBaudRateCheck,
    SetBaudRate,
    ResetBaudRate,
};

struct Frame
{
    Kind kind;
    quint8 command;
    quint8 parameters; // how many parameter bytes the frame carries
    // The parameter bytes the program sends for a frame that carries no
    // values. When `keyed`, the first of them tells this frame from others
    // with the same command byte.
    quint8 fixed[3];
    bool keyed;
    const char *name;
};

// clang-format off
inline constexpr Frame Table[] = {
    {Kind::InformationRequest, 1,   0, {},          false, "information request"},
    {Kind::BlockAnnouncement,  3,   5, {5},         true,  "block announcement"},
    {Kind::ExitUpdateMode,     4,   0, {},          false, "exit update mode"},
    {Kind::InformationItem,    5,   5, {},          false, "information item"},
    {Kind::InformationByte,    5,   2, {},          false, "information item"},
    {Kind::EraseFlash,         6,   1, {5},         false, "erase application flash"},
    {Kind::EnterUpdateMode,    7,   0, {},          false, "enter update mode"},
    {Kind::AutoBaudRateCheck,  253, 1, {0},         true,  "automatic baud-rate check"},
    {Kind::SetBaudRate,        253, 3, {1, 29, 76}, true,  "set baud rate"},
    {Kind::ResetBaudRate,      253, 1, {2},         true,  "reset baud rate"},
};
// clang-format on

constexpr bool inKindOrder()
{
    for (std::size_t i = 0; i < sizeof(Table) / sizeof(Table[0]); ++i) {
        if (static_cast<std::size_t>(Table[i].kind) != i)
            return false;
    }
    return true;
}
static_assert(inKindOrder(), "one row per kind, in the order of Kind");

constexpr const Frame &row(Kind kind)
{
    return Table[static_cast<std::size_t>(kind)];
}

// A frame of `command` around `parameters`.
inline QByteArray frame(quint8 command, const QByteArray &parameters = QByteArray())
{
    QByteArray f;
    f.append(char(FrameStart));
    f.append(char(parameters.size() + 4));
    f.append(char(command));
    f.append(parameters);
    quint8 sum = 0;
    for (char c : qAsConst(f))
        sum += quint8(c);
    f.append(char(sum));
    return f;
}

// The frame of `kind` with its fixed parameters.
inline QByteArray build(Kind kind)
{
    const Frame &r = row(kind);
    return frame(r.command, QByteArray(reinterpret_cast<const char *>(r.fixed), r.parameters));
}

// The frame of `kind` with the given parameters.
inline QByteArray build(Kind kind, const QByteArray &parameters)
{
    return frame(row(kind).command, parameters);
}

// The row a well-formed frame (start, length and sum already checked)
// matches, nullptr for none.
inline const Frame *match(const QByteArray &f)
{
    if (f.size() < 4)
        return nullptr;
    const quint8 command = quint8(f.at(2));
    const int count = f.size() - 4;
    for (const Frame &r : Table) {
        if (r.command == command && r.parameters == count
            && (!r.keyed || quint8(f.at(3)) == r.fixed[0]))
            return &r;
    }
    return nullptr;
}

} // namespace BootFrames
