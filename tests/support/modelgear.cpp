/*
 * Plays a gear and its tool as a state machine over three-byte frames: answer() decodes a frame,
 * updates the DTRs, level or banks and gives the tool's two-byte reply. Memory access depends on
 * what earlier frames left behind: DTR1 picks the bank, DTR0 the location, and a write also needs
 * write access enabled. answer() and the accessors lock one mutex, while command(), readMemory()
 * and writeMemory() rely on answer() holding it.
 */
#include "support/modelgear.h"

#include <QMutexLocker>

namespace {

// Tool frames: [address or special opcode, data, mode].
constexpr quint8 Dtr0 = 0xA3, Dtr1 = 0xC3, WriteMemory = 0xC7, Broadcast = 0xFF,
                 BroadcastDapc = 0xFE;
constexpr quint8 SendOnce = 1, SendTwice = 2, Query = 3;
// Broadcast opcodes of IEC 62386-102.
constexpr quint8 RecallMaxLevel = 0x05, EnableWriteMemory = 0x81, QueryStatus = 0x90,
                 QueryPresent = 0x91, ReadMemoryLocation = 0xC5;
constexpr int Yes = 0xFF;
constexpr int Unlocked = 0x55;
// The tool's replies: a status byte and a value; its timings.
const QByteArray Done("\x01\x00", 2);
const QByteArray NoBackwardFrame("\x00\x00", 2);
constexpr int ForwardMs = 26, BackwardMs = 42, NoAnswerMs = 50;

// Fills from the last byte backwards, giving big-endian order: 0x1234 in 3 bytes becomes 00 12 34.
// Higher bytes that do not fit are dropped.
QVector<int> bytesOf(quint64 value, int count)
{
    QVector<int> bytes(count);
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        bytes[i] = int(value & 0xFF);
    return bytes;
}

} // namespace

ModelGear::ModelGear(quint64 gtin, quint64 identification, int firmwareMajor,
                     int firmwareMinor, int productIndex)
{
    // Bank 0: last location, reserved, last bank, GTIN (3-8), firmware
    // version (9-10), identification number (11-18), hardware version.
    QVector<int> bank0{0x1A, 0xFF, 201};
    bank0 += bytesOf(gtin, 6);
    bank0 += {firmwareMajor, firmwareMinor};
    bank0 += bytesOf(identification, 8);
    // The 19 bytes so far end at location 18; zeros fill 19 to 26, the last location that byte 0
    // announces.
    while (bank0.size() <= 0x1A)
        bank0.append(0);
    m_banks.insert(0, bank0);
    m_banks.insert(2, {0x04, 0xFF, 0xFF, productIndex >> 8, productIndex & 0xFF});
    for (int bank : {3, 4, 6, 8, 201}) {
        QVector<int> bytes{63, 0xFF, 0xFF}; // locked
        // The value depends on bank and location, so a read from the wrong neighbour shows: bank
        // 3, location 3 holds 0xA6 and location 4 holds 0xA7.
        for (int location = 3; location < 64; ++location)
            bytes.append((0xA0 + bank + location) & 0xFF);
        m_banks.insert(bank, bytes);
    }
    // The copy that changed() compares with; it must be taken once all banks are in.
    m_first = m_banks;
}

void ModelGear::setWriteFault(int bank, int location, WriteFault fault)
{
    QMutexLocker lock(&m_mutex);
    // One place can be faulty at a time: a second call replaces the first.
    m_faulty = {bank, location};
    m_fault = fault;
}

int ModelGear::byte(int bank, int location) const
{
    QMutexLocker lock(&m_mutex);
    // An absent bank gives an empty vector, so it ends in -1 just like a location past the end.
    const QVector<int> bytes = m_banks.value(bank);
    return location < bytes.size() ? bytes.at(location) : -1;
}

int ModelGear::level() const
{
    QMutexLocker lock(&m_mutex);
    return m_level;
}

QMap<QPair<int, int>, int> ModelGear::changed() const
{
    QMutexLocker lock(&m_mutex);
    QMap<QPair<int, int>, int> out;
    for (auto it = m_banks.begin(); it != m_banks.end(); ++it)
        for (int i = 0; i < it->size(); ++i)
            if (it->at(i) != m_first.value(it.key()).at(i))
                out.insert({it.key(), i}, it->at(i));
    return out;
}

QByteArray ModelGear::answer(const QByteArray &frame, int *delayMs)
{
    QMutexLocker lock(&m_mutex);
    if (frame.size() != 3)
        return {}; // a bootloader frame
    const quint8 address = quint8(frame.at(0)), data = quint8(frame.at(1)),
                 mode = quint8(frame.at(2));
    // A command sent twice reaches the tool as a mode-2 frame and its mode-1
    // copy; the gear acts once, on the copy.
    if (mode == SendTwice) {
        // Held without the mode byte, the only one in which the two copies differ.
        m_held = frame.left(2);
        *delayMs = ForwardMs;
        return Done;
    }
    // Compared before the held frame is cleared. Any other frame in between clears or replaces it,
    // so only an adjacent pair counts as sent twice.
    const bool twice = mode == SendOnce && m_held == frame.left(2);
    m_held.clear();
    int backward = -1;
    if (address == Dtr0) {
        m_dtr0 = data;
    } else if (address == Dtr1) {
        m_dtr1 = data;
    } else if (address == WriteMemory) {
        backward = writeMemory(data);
    } else if (address == BroadcastDapc) {
        m_writeEnabled = false;
        m_level = data;
    } else if (address == Broadcast) {
        backward = command(data, twice);
    }
    // Only a query passes on the gear's answer; a memory write sent in another mode still stores
    // its byte, but the reply is just Done.
    if (mode != Query) {
        *delayMs = ForwardMs;
        return Done;
    }
    *delayMs = backward < 0 ? NoAnswerMs : BackwardMs;
    // A byte 0x12 from the gear becomes 01 12 after 42 ms; no answer becomes 00 00 after 50 ms.
    return backward < 0 ? NoBackwardFrame : QByteArray{"\x01", 1} + char(backward);
}

int ModelGear::command(quint8 opcode, bool twice)
{
    // Write access lasts through DTR loads and memory writes only.
    if (opcode != EnableWriteMemory)
        m_writeEnabled = false;
    switch (opcode) {
    case EnableWriteMemory:
        // A single copy neither grants write access nor ends one already granted.
        if (twice)
            m_writeEnabled = true;
        return -1;
    case RecallMaxLevel:
        m_level = 254;
        return -1;
    case QueryStatus:
        return 0x00;
    case QueryPresent:
        return Yes;
    case ReadMemoryLocation:
        return readMemory();
    default:
        return -1;
    }
}

int ModelGear::readMemory()
{
    const auto it = m_banks.constFind(m_dtr1);
    // A bank that is not implemented leaves DTR0 where it was.
    if (it == m_banks.constEnd())
        return -1;
    const int location = m_dtr0;
    // DTR0 steps even when the location lies past the bank's end, and stops at 0xFF instead of
    // wrapping to 0.
    if (m_dtr0 < 0xFF)
        ++m_dtr0;
    return location < it->size() ? it->at(location) : -1;
}

int ModelGear::writeMemory(quint8 data)
{
    if (!m_writeEnabled)
        return -1;
    const auto it = m_banks.find(m_dtr1);
    if (it == m_banks.end())
        return -1;
    const int location = m_dtr0;
    // The step comes before the checks below, so a refused write moves DTR0 on as well.
    if (m_dtr0 < 0xFF)
        ++m_dtr0;
    // Bank 0 is read-only; the lock byte is always writable, the rest only
    // while the bank is unlocked.
    if (m_dtr1 == 0 || location >= it->size()
        || (location != 2 && (location < 3 || it->at(2) != Unlocked)))
        return -1;
    // A lost write echoes the byte as if stored, so only reading it back reveals the old value.
    if (QPair<int, int>(m_dtr1, location) == m_faulty)
        return m_fault == WriteFault::Lost ? int(data) : -1;
    (*it)[location] = data;
    return data;
}
