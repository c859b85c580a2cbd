/*
 * Turns the bytes logged on the link into readable text. line() builds one log line from a
 * LinkFrame and takes its explanation from meaning(), which passes sent frames to sent() and
 * answers to reply(). Those two first sort the bytes into tool frames, bootloader frames or raw
 * firmware data, then name tool frames by the DALI command table and bootloader frames by
 * BootFrames. The functions keep no state: what depends on an earlier frame comes in with the
 * LinkFrame as its request.
 */
#include "core/link/framedecoder.h"

#include "core/link/bootframes.h"
#include "core/link/dalicommands.h"
#include "core/link/toolframes.h"

#include <QDateTime>

namespace FrameDecoder {

namespace {

// Byte runs this long that are no frame are the image bytes of a firmware
// block, which follow their announcement unframed.
constexpr int DataBlockMinBytes = 8;

// The cast matters because char may be signed: 0xFE would otherwise read as -2 and fail the range
// tests below. The index must lie inside the array.
quint8 at(const QByteArray &b, int i)
{
    return static_cast<quint8>(b.at(i));
}

// Two upper-case hex digits, then the decimal value: 10 gives "0x0A (10)".
QString byteValue(quint8 v)
{
    return QStringLiteral("0x%1 (%2)")
        .arg(QString::number(v, 16).rightJustified(2, QLatin1Char('0')).toUpper())
        .arg(v);
}

// Commands of an addressed or broadcast forward frame (selector bit 1), by
// the command table: IEC 62386-102, and the application extended range
// 0xE0-0xFF by the LED gear's names (device type 6, IEC 62386-207), the only
// gear this tool serves.
QString command(quint8 op)
{
    const DaliCommands::Command *c = DaliCommands::find(DaliCommands::Addressing::Gear, op);
    if (!c)
        return QStringLiteral("reserved command %1").arg(byteValue(op));
    const QString name = QString::fromLatin1(c->name);
    // The offset from the row's first opcode is the number in the name: 0x13 lies in the row that
    // starts at 0x10, so it reads "GO TO SCENE 3".
    if (c->count > 1)
        return name + QLatin1Char(' ') + QString::number(op - c->opcode);
    return name;
}

// Special commands (address byte 101xxxx1 and 110xxxx1): the address byte
// is the opcode, the second byte its data. Empty for an opcode the table
// lacks.
QString special(quint8 opcode, quint8 data)
{
    const DaliCommands::Command *c = DaliCommands::find(DaliCommands::Addressing::Special, opcode);
    if (!c)
        return QString();
    const QString name = QString::fromLatin1(c->name);
    // The row decides how the data byte reads: 0xC3 with 10 gives "DTR1 = 10", while 0xB1 with 10
    // gives "SEARCHADDRH 0x0A (10)". A row with no parameter drops the byte.
    switch (c->parameter) {
    case DaliCommands::Parameter::None:
        return name;
    case DaliCommands::Parameter::Assign:
        return name + QStringLiteral(" = ") + QString::number(data);
    case DaliCommands::Parameter::Number:
        return name + QLatin1Char(' ') + QString::number(data);
    case DaliCommands::Parameter::Byte:
        return name + QLatin1Char(' ') + byteValue(data);
    }
    return name;
}

// An empty result means that the two bytes are no known forward frame; isToolFrame() relies on
// that to reject them.
QString forwardFrame(quint8 address, quint8 data)
{
    // Tested before the address ranges, which would take these opcodes for reserved address bytes.
    // Even values in this range do fall through to there.
    const bool isSpecial = (address >= 0xA0 && address <= 0xCB) && (address & 1);
    if (isSpecial)
        return special(address, data);
    QString target;
    if (address <= 0x7F)
        target = QStringLiteral("short address %1").arg(address >> 1);
    else if (address <= 0x9F)
        target = QStringLiteral("group %1").arg((address >> 1) & 0x0F);
    else if (address == 0xFC || address == 0xFD)
        target = QStringLiteral("broadcast unaddressed");
    else if (address >= 0xFE)
        target = QStringLiteral("broadcast");
    else
        return QString(); // reserved address bytes
    // The low address bit tells a command from a light level. 0x0B 0x05 reads "RECALL MAX LEVEL,
    // short address 5", and 0x0A 0x05 reads "DIRECT ARC POWER 5, short address 5".
    if (address & 1)
        return command(data) + QStringLiteral(", ") + target;
    // 0xFF is no level: it tells the gear to stop a running fade, so it gets its own text.
    if (data == 0xFF)
        return QStringLiteral("DIRECT ARC POWER MASK (stop fading), ") + target;
    return QStringLiteral("DIRECT ARC POWER %1, ").arg(data) + target;
}

bool isToolFrame(const QByteArray &f)
{
    // The size test comes first because the reads after it need all three bytes: address, data and
    // send mode.
    return f.size() == 3 && at(f, 2) >= ToolFrame::SendOnce && at(f, 2) <= ToolFrame::Query
           && !forwardFrame(at(f, 0), at(f, 1)).isEmpty();
}

bool isBootFrame(const QByteArray &f)
{
    // The shortest frame is start, length, command and sum. The length byte counts the whole
    // frame, its start and sum included.
    if (f.size() < 4 || at(f, 0) != BootFrames::FrameStart || at(f, 1) != f.size())
        return false;
    // The sum covers every byte but the last and wraps at 256 in the quint8, so a total of 0x1F0
    // must match a last byte of 0xF0.
    quint8 sum = 0;
    for (int i = 0; i + 1 < f.size(); ++i)
        sum += at(f, i);
    return sum == at(f, f.size() - 1);
}

// Expects a frame that isBootFrame() accepted, so the command byte at index 2 is there even when
// no known frame matches.
QString bootFrame(const QByteArray &f)
{
    const QString head = QStringLiteral("bootloader: ");
    const BootFrames::Frame *r = BootFrames::match(f);
    if (!r)
        return head + QStringLiteral("command %1").arg(at(f, 2));
    const QString name = head + QString::fromLatin1(r->name);
    // Leaves out start, length and command in front and the sum at the end: a 9-byte frame gives
    // the 5 bytes from index 3 to 7.
    const QByteArray p = f.mid(3, f.size() - 4);
    switch (r->kind) {
    case BootFrames::Kind::BlockAnnouncement:
        // Both numbers come high byte first: 1 and 0 make 256.
        return name + QStringLiteral(", %1 bytes, sum %2")
                          .arg(at(p, 1) * 256 + at(p, 2))
                          .arg(at(p, 3) * 256 + at(p, 4));
    case BootFrames::Kind::InformationItem: {
        // The bytes are widened before the shift, as a top byte of 0x80 or more would not fit a
        // signed int when shifted by 24. Bytes 0, 1, 2, 3 give 66051.
        const quint32 v = quint32(at(p, 1)) << 24 | quint32(at(p, 2)) << 16
                          | quint32(at(p, 3)) << 8 | at(p, 4);
        return name + QStringLiteral(" %1 = %2").arg(at(p, 0)).arg(v);
    }
    case BootFrames::Kind::InformationByte:
        return name + QStringLiteral(" %1 = %2").arg(at(p, 0)).arg(at(p, 1));
    default:
        return name;
    }
}

} // namespace

QString sent(const QByteArray &frame, const QByteArray &previous)
{
    // Tool frames have three bytes and bootloader frames at least four, so no run of bytes can
    // pass both tests.
    if (isToolFrame(frame)) {
        const quint8 address = at(frame, 0), data = at(frame, 1), mode = at(frame, 2);
        QString text = forwardFrame(address, data);
        if (frame == ToolFrame::CMDCheckTool())
            text = QStringLiteral("tool check: ") + text;
        if (mode == ToolFrame::SendTwice)
            text += QStringLiteral(", sent twice (first copy)");
        // The tool carries a mode-2 frame and the same frame in mode 1 as one
        // DALI send-twice command.
        else if (mode == ToolFrame::SendOnce && previous.size() == 3
                 && previous.left(2) == frame.left(2) && at(previous, 2) == ToolFrame::SendTwice)
            text += QStringLiteral(", sent twice (second copy)");
        return text;
    }
    if (isBootFrame(frame))
        return bootFrame(frame);
    // A long run that begins with the frame start byte but failed the bootloader test counts as
    // unknown, not as firmware data.
    if (frame.size() >= DataBlockMinBytes && at(frame, 0) != BootFrames::FrameStart)
        return QStringLiteral("firmware data, %1 bytes").arg(frame.size());
    return QStringLiteral("unknown frame");
}

QString reply(const QByteArray &request, const QByteArray &reply)
{
    // The frame before the request is not known here, so the second copy of a send-twice command
    // is named without its "second copy" note.
    const QString asked = request.isEmpty() ? QStringLiteral("no frame sent") : sent(request);
    QString outcome;
    // Handled first, since the branches below read the reply's first byte.
    if (reply.isEmpty()) {
        outcome = QStringLiteral("no answer");
    } else if (isToolFrame(request) && at(request, 2) == ToolFrame::Query) {
        // A query's answer is a status byte and the backward frame: 1 and 0xFE read "0xFE (254)".
        // With status 0 the second byte is ignored.
        if (reply.size() != 2)
            outcome = QStringLiteral("unexpected reply, %1 bytes").arg(reply.size());
        else if (at(reply, 0) == 1)
            outcome = byteValue(at(reply, 1));
        else if (at(reply, 0) == 0)
            outcome = QStringLiteral("no backward frame");
        else
            outcome = QStringLiteral("status %1").arg(byteValue(at(reply, 0)));
    } else if (isToolFrame(request)) {
        if (at(reply, 0) == 1)
            outcome = QStringLiteral("ok");
        else if (at(reply, 0) == 0)
            outcome = QStringLiteral("failed");
        else
            outcome = QStringLiteral("status %1").arg(byteValue(at(reply, 0)));
    } else {
        // The bootloader's answers: the first byte alone says accepted or not.
        if (at(reply, 0) == 1)
            outcome = QStringLiteral("accepted");
        else if (at(reply, 0) == 0)
            outcome = QStringLiteral("refused");
        else
            outcome = QStringLiteral("status %1").arg(byteValue(at(reply, 0)));
    }
    return asked + QStringLiteral(" -> ") + outcome;
}

// The request field has two uses: for a sent frame it is the frame before it, for a reply or a
// missing one it is the frame that was asked.
QString meaning(const LinkFrame &frame)
{
    switch (frame.kind) {
    case LinkFrame::Sent:
        return sent(frame.bytes, frame.request);
    case LinkFrame::Reply:
        return reply(frame.request, frame.bytes);
    case LinkFrame::NoReply:
        return reply(frame.request, QByteArray());
    case LinkFrame::Late:
        return QStringLiteral("late reply, thrown away");
    case LinkFrame::Lost:
    case LinkFrame::NotSent: {
        const QString lost =
            frame.port.isEmpty()
                ? QStringLiteral("the DALI interface tool was lost (unplugged?)")
                : QStringLiteral("the DALI interface tool on %1 was lost (unplugged?)")
                      .arg(frame.port);
        return frame.kind == LinkFrame::Lost ? lost : QStringLiteral("nothing sent: ") + lost;
    }
    case LinkFrame::Note:
        return frame.note;
    }
    return QString();
}

QString hex(const QByteArray &bytes, int maxBytes)
{
    if (bytes.size() <= maxBytes)
        return QString::fromLatin1(bytes.toHex(' ')).toUpper();
    // Only the hex digits are made upper case, before the suffix is added. With a limit of 16, a
    // run of 20 bytes shows its first 16 and then "... (20 bytes)".
    return QString::fromLatin1(bytes.left(maxBytes).toHex(' ')).toUpper()
           + QStringLiteral(" ... (%1 bytes)").arg(bytes.size());
}

QString direction(const LinkFrame &frame)
{
    switch (frame.kind) {
    case LinkFrame::Sent:
        return QStringLiteral("TX");
    case LinkFrame::Reply:
        return QStringLiteral("RX");
    case LinkFrame::NoReply:
        return QStringLiteral("--");
    case LinkFrame::Late:
        return QStringLiteral("RX");
    case LinkFrame::Lost:
    case LinkFrame::NotSent:
    case LinkFrame::Note:
        return QStringLiteral("--");
    }
    return QString();
}

QString line(const LinkFrame &frame)
{
    // The wall time is shown in the local time zone, without the date. Three bytes fill the hex
    // column exactly, at 3 * 2 digits and 2 spaces; longer runs are not cut to it and push the
    // text to the right.
    const QString time = QDateTime::fromMSecsSinceEpoch(frame.wallMs)
                             .time()
                             .toString(QStringLiteral("HH:mm:ss.zzz"));
    // Fixed columns for the tool's three-byte frames and two-byte replies.
    QString text = time + QLatin1Char(' ') + direction(frame).leftJustified(3)
                   + QLatin1Char(' ') + hex(frame.bytes).leftJustified(8) + QStringLiteral("  ")
                   + meaning(frame);
    if (!frame.operation.isEmpty())
        text += QStringLiteral("  [") + frame.operation + QLatin1Char(']');
    return text;
}

} // namespace FrameDecoder
