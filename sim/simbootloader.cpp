/*
 * Decides for each frame whether the bootloader or the application is in charge, and plays the
 * bootloader's side of a firmware download. After mains power returns there is a short listening
 * window; an enter request in it, or a prepared hand-over from the running application, starts
 * update mode. A download then runs as erase, announce, the block's raw bytes through
 * takeBlockByte(), and the next announce. m_blocks counts the blocks stored since the erase and is
 * also the index at which the per-block faults strike.
 */
#include "sim/simbootloader.h"

#include "sim/simgear.h"

namespace sim {

namespace {

// Bootloader commands (byte 2 of a bootloader frame).
enum Boot : quint8 {
    BootInfo = 1,
    BootAnnounce = 3,
    BootExit = 4,
    BootWriteInfo = 5,
    BootErase = 6,
    BootEnter = 7,
    BootBaud = 253,
};

// The running application hands over to the bootloader only when this byte
// is set at this place in its memory beforehand.
constexpr int HandOverBank = 8;
constexpr int HandOverLocation = 8;
constexpr int HandOverRequest = 85;

// The last byte is the checksum: 0xFA + 4 + 7 is 261, which leaves 5 in eight bits.
bool isEnterBootloader(const QByteArray &f)
{
    return f == QByteArray("\xFA\x04\x07\x05", 4);
}

} // namespace

SimBootloader::SimBootloader(bool present, SimGear &gear, const Faults &faults)
    : m_present(present), m_gear(gear), m_faults(faults)
{
}

// Not a pure query: the first call at or after the end of the listening window also closes it.
bool SimBootloader::applicationListening(qint64 nowMs)
{
    if (!m_present || !m_mains || m_updateMode)
        return false;
    if (m_listenUntil >= 0) {
        if (nowMs < m_listenUntil)
            return false; // the bootloader still waits for CMDEnterBL
        m_listenUntil = -1;
    }
    return true;
}

// Any other frame between two enter requests starts the count again, so the pair must be
// consecutive.
void SimBootloader::frameSeen(const QByteArray &frame)
{
    if (!isEnterBootloader(frame))
        m_enterCount = 0;
}

std::optional<BootAnswer> SimBootloader::handleFrame(const QByteArray &frame, qint64 nowMs)
{
    // Four bytes are the least that keep the command at byte 2 apart from the checksum at the end.
    if (frame.size() < 4)
        return {};
    quint8 sum = 0;
    for (int i = 0; i < frame.size() - 1; ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(frame.at(i)));
    if (sum != static_cast<quint8>(frame.at(frame.size() - 1)))
        return {}; // a damaged frame is ignored by the bootloader and the application alike
    if (!m_present || !m_mains)
        return {};

    const bool listening = m_listenUntil >= 0 && nowMs < m_listenUntil;
    const quint8 cmd = static_cast<quint8>(frame.at(2));

    if (cmd == BootEnter && isEnterBootloader(frame)) {
        if (m_updateMode)
            return {};
        if (listening) {
            // Right after power-up the bootloader itself takes the request.
            m_updateMode = true;
            m_listenUntil = -1;
            return {};
        }
        // The running application hands over only when asked beforehand
        // through its memory and then given the request twice.
        if (++m_enterCount >= 2
            && m_gear.memory(HandOverBank, HandOverLocation) == HandOverRequest) {
            m_updateMode = true;
            m_enterCount = 0;
            // The request is used up, so a later hand-over needs it written again.
            m_gear.setMemory(HandOverBank, HandOverLocation, 0);
        }
        return {};
    }

    if (!m_updateMode && !listening)
        return {}; // the application does not answer bootloader frames

    // BootInfo is answered in the listening window too; the other commands take effect only in
    // update mode.
    switch (cmd) {
    case BootInfo:
        return BootAnswer{1, BootInfoAnswer, BootReplyDelayMs};
    case BootExit:
        if (m_updateMode)
            startApplication();
        return {};
    default:
        if (m_updateMode)
            return downloadCommand(cmd, frame);
        return {};
    }
}

std::optional<BootAnswer> SimBootloader::reply(bool good, int delayMs)
{
    // Callers change their state before they come here, so a lost reply hides a command that was
    // still carried out. The BootInfo answer does not pass through here and is never counted.
    if (m_repliesToLose > 0) {
        --m_repliesToLose;
        return {};
    }
    return BootAnswer{quint8(good ? 1 : 0), BootAckByte, delayMs};
}

std::optional<BootAnswer> SimBootloader::downloadCommand(quint8 cmd, const QByteArray &frame)
{
    // Parameters start at byte 3 and stop before the checksum; a missing one reads as -1. In a
    // 6-byte frame param(1) is the last that exists.
    const auto param = [&frame](int i) {
        return 3 + i < frame.size() - 1 ? static_cast<quint8>(frame.at(3 + i)) : -1;
    };
    switch (cmd) {
    case BootBaud:
        if (param(0) == 0 || param(0) == 1) {
            m_baudSet = m_baudSet || param(0) == 1;
            return reply(true, BootReplyDelayMs);
        }
        if (param(0) == 2)
            m_baudSet = false; // no answer: the tool's baud rate changes back at once
        return {};
    case BootErase:
        if (param(0) != 5)
            return {};
        if (m_faults.bootRefuseErase)
            return reply(false, EraseMs);
        // Counting restarts at 0, so the per-block faults refer to blocks of this download.
        m_flash.clear();
        m_blocks = 0;
        m_erased = true;
        return reply(true, EraseMs);
    case BootAnnounce: {
        if (frame.size() != 9 || param(0) != 5)
            return {};
        // High byte first: 1 and 44 announce 300 bytes, and 2 and 0 give 512, the largest size
        // accepted.
        const int size = param(1) * 256 + param(2);
        const bool refused = !m_erased || size == 0 || size > 512
                             || m_faults.bootRefuseAnnounceAt == m_blocks;
        if (!refused && m_faults.bootHangAtAnnounce == m_blocks) {
            m_hung = true;
            return {};
        }
        if (!refused) {
            m_blockExpected = size;
            m_blockSum = param(3) * 256 + param(4);
            m_block.clear();
            // The block is already accepted while the answer says refused. m_blocks has not moved,
            // so without the flag every repeated announce would be garbled as well.
            if (m_faults.bootGarbleAnnounceReplyAt == m_blocks && !m_announceGarbled) {
                m_announceGarbled = true;
                return reply(false, BootReplyDelayMs);
            }
        }
        if (refused || m_faults.bootLoseAnnounceReplyAt != m_blocks)
            return reply(!refused, BootReplyDelayMs);
        return {};
    }
    case BootWriteInfo: {
        const int item = param(0);
        if (frame.size() == 9 && (item == 5 || item == 21))
            m_info[item] = quint32(param(1)) << 24 | quint32(param(2)) << 16
                           | quint32(param(3)) << 8 | quint32(param(4));
        else if (frame.size() == 6 && (item == 37 || item == 69 || item == 133))
            m_info[item] = quint32(param(1));
        else
            return {};
        // The item is stored by now even if the fault keeps the answer back.
        if (!m_faults.bootSilentInfo)
            return reply(true, BootReplyDelayMs);
        return {};
    }
    default:
        return {};
    }
}

// Call only while m_blockExpected is above zero. The completed block is written out with its last
// byte, whether or not it is then accepted.
std::optional<BootAnswer> SimBootloader::takeBlockByte(char byte, QByteArray *completed)
{
    m_block.append(byte);
    if (--m_blockExpected > 0)
        return {};
    *completed = m_block;
    int sum = 0;
    for (char c : qAsConst(m_block))
        sum = (sum + static_cast<quint8>(c)) % 65536;
    // Both fault checks need the index of this block, so they come before m_blocks goes up. A
    // block whose answer is lost is still stored and counted.
    const bool good = sum == m_blockSum && m_faults.bootRefuseBlockAt != m_blocks;
    const bool answerLost = good && m_faults.bootLoseBlockReplyAt == m_blocks;
    if (good) {
        m_flash.append(m_block);
        ++m_blocks;
    }
    // The block's bytes take their time on the wire before the bootloader
    // can program them.
    const int wireMs = (m_block.size() * 10 * 1000 + 19199) / 19200;
    // The wire time above needs the size, so the clear comes after it: 512 bytes at ten bits each
    // and 19200 baud round up to 267 ms.
    m_block.clear();
    if (answerLost)
        return {};
    return reply(good, wireMs + BlockProgramMs);
}

// Rearms the two faults that wear off with use: the replies to lose and the single garbled
// announce.
void SimBootloader::armFaults(const Faults &faults)
{
    m_repliesToLose = faults.bootLoseReplies;
    m_announceGarbled = false;
}

void SimBootloader::setUpdateMode(bool on)
{
    // Without this check, switching off a mode that is not on would power up the gear again.
    if (!m_present || on == m_updateMode)
        return;
    if (on)
        m_updateMode = true;
    else
        startApplication();
}

void SimBootloader::setMainsPower(bool on, qint64 nowMs)
{
    if (on == m_mains)
        return;
    m_mains = on;
    // The flash content, block count and erased flag are left alone, so they outlast a power cut.
    if (!on) {
        // A power cycle ends whatever the bootloader was waiting for.
        m_updateMode = false;
        m_listenUntil = -1;
        m_blockExpected = 0;
        m_block.clear();
        m_hung = false;
        return;
    }
    startApplication();
    m_listenUntil = nowMs + BootListenMs;
}

void SimBootloader::startApplication()
{
    m_updateMode = false;
    m_enterCount = 0;
    m_gear.powerUp();
}

} // namespace sim
