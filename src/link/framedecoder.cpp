/*
 * Turns recorded link traffic into readable text; it sends nothing and keeps no state between
 * calls. line() builds a whole log line from one LinkFrame, with direction(), hex() and meaning()
 * supplying its parts. meaning() chooses sent() or reply() by the frame's kind. sent() tries a
 * three-byte tool frame carrying a DALI forward frame, then a checksummed bootloader frame, then a
 * raw firmware block. reply() also needs the request, because the same answer bytes mean different
 * things after different requests. An empty string from forwardFrame() means that the bytes are no
 * known DALI frame, and isToolFrame() relies on that.
 */
#include "link/framedecoder.h"

#include <QDateTime>

namespace FrameDecoder {

namespace {

constexpr quint8 BootStart = 250;
constexpr quint8 ToolCheckAddress = 255;
constexpr quint8 ToolCheckData = 0x90;
// Byte runs this long that are no frame are the image bytes of a firmware
// block, which follow their announcement unframed.
constexpr int DataBlockMinBytes = 8;

quint8 at(const QByteArray &b, int i)
{
    // QByteArray holds char, which may be signed; without the cast 0xFF could read as -1 and the
    // comparisons and sums below would go wrong.
    return static_cast<quint8>(b.at(i));
}

QString byteValue(quint8 v)
{
    // Upper case is applied to the digits alone, so the prefix keeps its small x: 10 gives "0x0A
    // (10)".
    return QStringLiteral("0x%1 (%2)")
        .arg(QString::number(v, 16).rightJustified(2, QLatin1Char('0')).toUpper())
        .arg(v);
}

// Commands of an addressed or broadcast forward frame (selector bit 1),
// IEC 62386-102; the application extended range 0xE0-0xFF by the LED
// gear's names (device type 6, IEC 62386-207), the only gear this tool serves.
QString command(quint8 op)
{
    // The blocks of sixteen carry their scene or group number in the low four bits, so they are
    // handled as ranges before the switch: 0x13 is scene 3 and 0x65 is group 5.
    if (op >= 0x10 && op <= 0x1F)
        return QStringLiteral("GO TO SCENE %1").arg(op - 0x10);
    if (op >= 0x40 && op <= 0x4F)
        return QStringLiteral("SET SCENE %1").arg(op - 0x40);
    if (op >= 0x50 && op <= 0x5F)
        return QStringLiteral("REMOVE FROM SCENE %1").arg(op - 0x50);
    if (op >= 0x60 && op <= 0x6F)
        return QStringLiteral("ADD TO GROUP %1").arg(op - 0x60);
    if (op >= 0x70 && op <= 0x7F)
        return QStringLiteral("REMOVE FROM GROUP %1").arg(op - 0x70);
    if (op >= 0xB0 && op <= 0xBF)
        return QStringLiteral("QUERY SCENE LEVEL %1").arg(op - 0xB0);
    const char *name = nullptr;
    switch (op) {
    case 0x00: name = "OFF"; break;
    case 0x01: name = "UP"; break;
    case 0x02: name = "DOWN"; break;
    case 0x03: name = "STEP UP"; break;
    case 0x04: name = "STEP DOWN"; break;
    case 0x05: name = "RECALL MAX LEVEL"; break;
    case 0x06: name = "RECALL MIN LEVEL"; break;
    case 0x07: name = "STEP DOWN AND OFF"; break;
    case 0x08: name = "ON AND STEP UP"; break;
    case 0x09: name = "ENABLE DAPC SEQUENCE"; break;
    case 0x0A: name = "GO TO LAST ACTIVE LEVEL"; break;
    case 0x0B: name = "CONTINUOUS UP"; break;
    case 0x0C: name = "CONTINUOUS DOWN"; break;
    case 0x20: name = "RESET"; break;
    case 0x21: name = "STORE ACTUAL LEVEL IN DTR0"; break;
    case 0x22: name = "SAVE PERSISTENT VARIABLES"; break;
    case 0x23: name = "SET OPERATING MODE (DTR0)"; break;
    case 0x24: name = "RESET MEMORY BANK (DTR0)"; break;
    case 0x25: name = "IDENTIFY DEVICE"; break;
    case 0x2A: name = "SET MAX LEVEL (DTR0)"; break;
    case 0x2B: name = "SET MIN LEVEL (DTR0)"; break;
    case 0x2C: name = "SET SYSTEM FAILURE LEVEL (DTR0)"; break;
    case 0x2D: name = "SET POWER ON LEVEL (DTR0)"; break;
    case 0x2E: name = "SET FADE TIME (DTR0)"; break;
    case 0x2F: name = "SET FADE RATE (DTR0)"; break;
    case 0x30: name = "SET EXTENDED FADE TIME (DTR0)"; break;
    case 0x80: name = "SET SHORT ADDRESS (DTR0)"; break;
    case 0x81: name = "ENABLE WRITE MEMORY"; break;
    case 0x90: name = "QUERY STATUS"; break;
    case 0x91: name = "QUERY CONTROL GEAR PRESENT"; break;
    case 0x92: name = "QUERY LAMP FAILURE"; break;
    case 0x93: name = "QUERY LAMP POWER ON"; break;
    case 0x94: name = "QUERY LIMIT ERROR"; break;
    case 0x95: name = "QUERY RESET STATE"; break;
    case 0x96: name = "QUERY MISSING SHORT ADDRESS"; break;
    case 0x97: name = "QUERY VERSION NUMBER"; break;
    case 0x98: name = "QUERY CONTENT DTR0"; break;
    case 0x99: name = "QUERY DEVICE TYPE"; break;
    case 0x9A: name = "QUERY PHYSICAL MINIMUM"; break;
    case 0x9B: name = "QUERY POWER FAILURE"; break;
    case 0x9C: name = "QUERY CONTENT DTR1"; break;
    case 0x9D: name = "QUERY CONTENT DTR2"; break;
    case 0x9E: name = "QUERY OPERATING MODE"; break;
    case 0x9F: name = "QUERY LIGHT SOURCE TYPE"; break;
    case 0xA0: name = "QUERY ACTUAL LEVEL"; break;
    case 0xA1: name = "QUERY MAX LEVEL"; break;
    case 0xA2: name = "QUERY MIN LEVEL"; break;
    case 0xA3: name = "QUERY POWER ON LEVEL"; break;
    case 0xA4: name = "QUERY SYSTEM FAILURE LEVEL"; break;
    case 0xA5: name = "QUERY FADE TIME/FADE RATE"; break;
    case 0xA6: name = "QUERY MANUFACTURER SPECIFIC MODE"; break;
    case 0xA7: name = "QUERY NEXT DEVICE TYPE"; break;
    case 0xA8: name = "QUERY EXTENDED FADE TIME"; break;
    case 0xAA: name = "QUERY CONTROL GEAR FAILURE"; break;
    case 0xC0: name = "QUERY GROUPS 0-7"; break;
    case 0xC1: name = "QUERY GROUPS 8-15"; break;
    case 0xC2: name = "QUERY RANDOM ADDRESS (H)"; break;
    case 0xC3: name = "QUERY RANDOM ADDRESS (M)"; break;
    case 0xC4: name = "QUERY RANDOM ADDRESS (L)"; break;
    case 0xC5: name = "READ MEMORY LOCATION"; break;
    case 0xE0: name = "REFERENCE SYSTEM POWER"; break;
    case 0xE1: name = "ENABLE CURRENT PROTECTOR"; break;
    case 0xE2: name = "DISABLE CURRENT PROTECTOR"; break;
    case 0xE3: name = "SELECT DIMMING CURVE (DTR0)"; break;
    case 0xE4: name = "STORE DTR AS FAST FADE TIME"; break;
    case 0xED: name = "QUERY GEAR TYPE"; break;
    case 0xEE: name = "QUERY DIMMING CURVE"; break;
    case 0xEF: name = "QUERY POSSIBLE OPERATING MODES"; break;
    case 0xF0: name = "QUERY FEATURES"; break;
    case 0xF1: name = "QUERY FAILURE STATUS"; break;
    case 0xF2: name = "QUERY SHORT CIRCUIT"; break;
    case 0xF3: name = "QUERY OPEN CIRCUIT"; break;
    case 0xF4: name = "QUERY LOAD DECREASE"; break;
    case 0xF5: name = "QUERY LOAD INCREASE"; break;
    case 0xF6: name = "QUERY CURRENT PROTECTOR ACTIVE"; break;
    case 0xF7: name = "QUERY THERMAL SHUTDOWN"; break;
    case 0xF8: name = "QUERY THERMAL OVERLOAD"; break;
    case 0xF9: name = "QUERY REFERENCE RUNNING"; break;
    case 0xFA: name = "QUERY REFERENCE MEASUREMENT FAILED"; break;
    case 0xFB: name = "QUERY CURRENT PROTECTOR ENABLED"; break;
    case 0xFC: name = "QUERY OPERATING MODE (DT6)"; break;
    case 0xFD: name = "QUERY FAST FADE TIME"; break;
    case 0xFE: name = "QUERY MIN FAST FADE TIME"; break;
    case 0xFF: name = "QUERY EXTENDED VERSION NUMBER"; break;
    default: break;
    }
    // Codes without a name still give text, for example "reserved command 0x0D (13)". The result
    // is therefore not empty, and a frame with a reserved command still counts as a tool frame.
    return name ? QString::fromLatin1(name)
                : QStringLiteral("reserved command %1").arg(byteValue(op));
}

// Special commands (address byte 101xxxx1 and 110xxxx1): the address byte
// is the opcode, the second byte its data.
QString special(quint8 opcode, quint8 data)
{
    switch (opcode) {
    case 0xA1: return QStringLiteral("TERMINATE");
    case 0xA3: return QStringLiteral("DTR0 = %1").arg(data);
    case 0xA5: return QStringLiteral("INITIALISE %1").arg(byteValue(data));
    case 0xA7: return QStringLiteral("RANDOMISE");
    case 0xA9: return QStringLiteral("COMPARE");
    case 0xAB: return QStringLiteral("WITHDRAW");
    case 0xAD: return QStringLiteral("PING");
    case 0xB1: return QStringLiteral("SEARCHADDRH %1").arg(byteValue(data));
    case 0xB3: return QStringLiteral("SEARCHADDRM %1").arg(byteValue(data));
    case 0xB5: return QStringLiteral("SEARCHADDRL %1").arg(byteValue(data));
    case 0xB7: return QStringLiteral("PROGRAM SHORT ADDRESS %1").arg(byteValue(data));
    case 0xB9: return QStringLiteral("VERIFY SHORT ADDRESS %1").arg(byteValue(data));
    case 0xBB: return QStringLiteral("QUERY SHORT ADDRESS");
    case 0xC1: return QStringLiteral("ENABLE DEVICE TYPE %1").arg(data);
    case 0xC3: return QStringLiteral("DTR1 = %1").arg(data);
    case 0xC5: return QStringLiteral("DTR2 = %1").arg(data);
    case 0xC7: return QStringLiteral("WRITE MEMORY LOCATION %1").arg(byteValue(data));
    case 0xC9: return QStringLiteral("WRITE MEMORY LOCATION - NO REPLY %1").arg(byteValue(data));
    // An unlisted opcode such as 0xAF gives an empty string, which makes the whole frame count as
    // unknown.
    default: return QString();
    }
}

QString forwardFrame(quint8 address, quint8 data)
{
    // Special commands use odd address bytes only. An even byte in this range falls through to the
    // reserved case below and gives an empty string.
    const bool isSpecial = (address >= 0xA0 && address <= 0xCB) && (address & 1);
    if (isSpecial)
        return special(address, data);
    QString target;
    // The lowest bit is the selector, not part of the address, so it is shifted out: 0x06 and 0x07
    // both mean short address 3. For groups the mask also drops the leading bits, so 0x85 gives
    // group 2.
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
    // With the selector bit set the second byte is a command; with it clear the byte is a light
    // level. Address 0x07 with data 0x05 is RECALL MAX LEVEL, while 0x06 with 0x05 is arc power 5.
    if (address & 1)
        return command(data) + QStringLiteral(", ") + target;
    // 255 is no level but the DALI mask value, so it gets its own text.
    if (data == 0xFF)
        return QStringLiteral("DIRECT ARC POWER MASK (stop fading), ") + target;
    return QStringLiteral("DIRECT ARC POWER %1, ").arg(data) + target;
}

bool isToolFrame(const QByteArray &f)
{
    // The third byte is the tool's mode, from 1 to 3. The size test comes first because at() must
    // not read past the end. Bootloader frames have at least four bytes, so the two kinds cannot
    // be confused.
    return f.size() == 3 && at(f, 2) >= 1 && at(f, 2) <= 3
           && !forwardFrame(at(f, 0), at(f, 1)).isEmpty();
}

bool isBootFrame(const QByteArray &f)
{
    // The second byte counts the whole frame, including the start byte and the checksum.
    if (f.size() < 4 || at(f, 0) != BootStart || at(f, 1) != f.size())
        return false;
    // The checksum is the sum of the bytes before it, kept to eight bits. For FA 04 07 05 the sum
    // is 250 + 4 + 7 = 261, and 261 - 256 = 5 matches the last byte.
    quint8 sum = 0;
    for (int i = 0; i + 1 < f.size(); ++i)
        sum += at(f, i);
    return sum == at(f, f.size() - 1);
}

QString bootFrame(const QByteArray &f)
{
    // The payload lies between the three leading bytes and the checksum. The caller must have
    // passed the frame through isBootFrame(), which guarantees at least four bytes. A payload
    // whose shape does not fit its command leaves the switch and is shown by command number alone.
    const QByteArray p = f.mid(3, f.size() - 4);
    const QString head = QStringLiteral("bootloader: ");
    switch (at(f, 2)) {
    case 1:
        if (p.isEmpty())
            return head + QStringLiteral("information request");
        break;
    case 3:
        // Size and sum are two bytes each, high byte first: a payload of 05 04 00 12 34 announces
        // 1024 bytes with sum 4660.
        if (p.size() == 5 && at(p, 0) == 5)
            return head + QStringLiteral("block announcement, %1 bytes, sum %2")
                              .arg(at(p, 1) * 256 + at(p, 2))
                              .arg(at(p, 3) * 256 + at(p, 4));
        break;
    case 4:
        if (p.isEmpty())
            return head + QStringLiteral("exit update mode");
        break;
    case 5:
        if (p.size() == 5) {
            // The value is four bytes, high byte first. The casts come before the shifts because a
            // plain int could overflow when a byte of 0x80 or more moves up by 24 bits.
            const quint32 v = quint32(at(p, 1)) << 24 | quint32(at(p, 2)) << 16
                              | quint32(at(p, 3)) << 8 | at(p, 4);
            return head + QStringLiteral("information item %1 = %2").arg(at(p, 0)).arg(v);
        }
        // The short form carries the item number and a one-byte value.
        if (p.size() == 2)
            return head + QStringLiteral("information item %1 = %2").arg(at(p, 0)).arg(at(p, 1));
        break;
    case 6:
        if (p.size() == 1)
            return head + QStringLiteral("erase application flash");
        break;
    case 7:
        if (p.isEmpty())
            return head + QStringLiteral("enter update mode");
        break;
    case 253:
        // The first payload byte selects the baud-rate action, and the length must fit it too. The
        // two bytes that follow a 1 are not shown in the text.
        if (p.size() == 1 && at(p, 0) == 0)
            return head + QStringLiteral("automatic baud-rate check");
        if (p.size() == 3 && at(p, 0) == 1)
            return head + QStringLiteral("set baud rate");
        if (p.size() == 1 && at(p, 0) == 2)
            return head + QStringLiteral("reset baud rate");
        break;
    default:
        break;
    }
    return head + QStringLiteral("command %1").arg(at(f, 2));
}

} // namespace

QString sent(const QByteArray &frame, const QByteArray &previous)
{
    if (isToolFrame(frame)) {
        const quint8 address = at(frame, 0), data = at(frame, 1), mode = at(frame, 2);
        QString text = forwardFrame(address, data);
        // The tool check is an ordinary broadcast QUERY STATUS, so the normal text is kept and
        // only marked: FF 90 01 gives "tool check: QUERY STATUS, broadcast".
        if (address == ToolCheckAddress && data == ToolCheckData && mode == 1)
            text = QStringLiteral("tool check: ") + text;
        // FF 20 02 followed by FF 20 01 is one RESET: the first is marked as first copy, the
        // second as second copy. A mode-1 frame with other bytes before it gets no mark.
        if (mode == 2)
            text += QStringLiteral(", sent twice (first copy)");
        // The tool carries a mode-2 frame and the same frame in mode 1 as one
        // DALI send-twice command.
        else if (mode == 1 && previous.size() == 3 && previous.left(2) == frame.left(2)
                 && at(previous, 2) == 2)
            text += QStringLiteral(", sent twice (second copy)");
        return text;
    }
    if (isBootFrame(frame))
        return bootFrame(frame);
    // A long run that starts with the bootloader's start byte but failed its length or checksum
    // test is not taken for image data; it ends as an unknown frame. An empty frame ends there
    // too, as the size tests come before any byte is read.
    if (frame.size() >= DataBlockMinBytes && at(frame, 0) != BootStart)
        return QStringLiteral("firmware data, %1 bytes").arg(frame.size());
    return QStringLiteral("unknown frame");
}

QString reply(const QByteArray &request, const QByteArray &reply)
{
    const QString asked = request.isEmpty() ? QStringLiteral("no frame sent") : sent(request);
    QString outcome;
    // This test comes first because the branches below read the first reply byte.
    if (reply.isEmpty()) {
        outcome = QStringLiteral("no answer");
    } else if (isToolFrame(request) && at(request, 2) == 3) {
        // Mode 3 asks for a backward frame, so the reply is a status byte and a value. 01 FE gives
        // "0xFE (254)"; with status 0 the second byte carries no answer and is left out.
        if (reply.size() != 2)
            outcome = QStringLiteral("unexpected reply, %1 bytes").arg(reply.size());
        else if (at(reply, 0) == 1)
            outcome = byteValue(at(reply, 1));
        else if (at(reply, 0) == 0)
            outcome = QStringLiteral("no backward frame");
        else
            outcome = QStringLiteral("status %1").arg(byteValue(at(reply, 0)));
    } else if (isToolFrame(request)) {
        // In modes 1 and 2 the first byte alone decides, and further bytes are ignored.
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

QString meaning(const LinkFrame &frame)
{
    switch (frame.kind) {
    case LinkFrame::Sent:
        // The request field has two roles: for a sent frame it is passed on as the frame before
        // it, for a reply it is the frame being answered.
        return sent(frame.bytes, frame.request);
    case LinkFrame::Reply:
        return reply(frame.request, frame.bytes);
    case LinkFrame::NoReply:
        // The empty array makes reply() write "no answer" after the request's text.
        return reply(frame.request, QByteArray());
    case LinkFrame::Late:
        return QStringLiteral("late reply, thrown away");
    }
    // Reached only when kind holds a value outside the four cases.
    return QString();
}

QString hex(const QByteArray &bytes, int maxBytes)
{
    // A run of exactly maxBytes is shown whole. With a limit of 8, a run of 20 bytes shows the
    // first 8 and then " ... (20 bytes)".
    if (bytes.size() <= maxBytes)
        return QString::fromLatin1(bytes.toHex(' ')).toUpper();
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
        // Silence has no direction, so dashes keep the column filled.
        return QStringLiteral("--");
    case LinkFrame::Late:
        return QStringLiteral("RX");
    }
    return QString();
}

QString line(const LinkFrame &frame)
{
    // The time of day is local time, to the millisecond; the date is not shown.
    const QString time = QDateTime::fromMSecsSinceEpoch(frame.wallMs)
                             .time()
                             .toString(QStringLiteral("HH:mm:ss.zzz"));
    // Fixed columns for the tool's three-byte frames and two-byte replies.
    QString text = time + QLatin1Char(' ') + direction(frame).leftJustified(3)
                   + QLatin1Char(' ') + hex(frame.bytes).leftJustified(8) + QStringLiteral("  ")
                   + meaning(frame);
    // The operation is added in brackets at the end, where its varying length does not disturb the
    // columns.
    if (!frame.operation.isEmpty())
        text += QStringLiteral("  [") + frame.operation + QLatin1Char(']');
    return text;
}

} // namespace FrameDecoder
