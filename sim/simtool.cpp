#include "sim/simtool.h"

#include "sim/simbootloader.h"
#include "sim/simgear.h"

namespace sim {

namespace {

// The first byte of every bootloader frame; the second is the frame's length.
constexpr quint8 BootStart = 250;

} // namespace

SimTool::SimTool(SimGear &gear, SimBootloader &boot, const Faults &faults)
    : m_gear(gear), m_boot(boot), m_faults(faults)
{
}

void SimTool::hostWrite(const QByteArray &bytes, qint64 nowMs)
{
    if (m_vanished || m_stopped)
        return;
    // The tool reads a frame as one burst; a frame whose rest does not follow
    // promptly is a fragment of something else and is thrown away.
    if (!m_partial.isEmpty() && nowMs - m_lastByteMs > FrameGapMs)
        m_partial.clear();
    if (!bytes.isEmpty())
        m_lastByteMs = nowMs;

    // The image bytes of a block follow its announcement unframed; the
    // bootloader takes them before any framing applies.
    for (char c : bytes) {
        if (m_vanished || m_boot.hung())
            return;
        if (m_boot.expectsBlockBytes()) {
            if (stopsInBlock())
                return;
            QByteArray block;
            const std::optional<BootAnswer> answer = m_boot.takeBlockByte(c, &block);
            if (!block.isEmpty())
                m_log.append({nowMs, block});
            if (answer)
                queueReply(answer->status, answer->value, answer->delayMs, nowMs);
            continue;
        }
        m_partial.append(c);
        int need = 3;
        if (static_cast<quint8>(m_partial.at(0)) == BootStart) {
            if (m_partial.size() < 2)
                continue;
            const int length = static_cast<quint8>(m_partial.at(1));
            // A bootloader frame is at least start, length, command and sum;
            // a shorter length byte cannot start one, so the two bytes go alone.
            need = length < 4 ? 2 : length;
        }
        if (m_partial.size() >= need) {
            const QByteArray frame = m_partial;
            m_partial.clear();
            handleFrame(frame, nowMs);
        }
    }
}

QByteArray SimTool::takeArrived(qint64 nowMs)
{
    return m_vanished || m_stopped ? QByteArray() : m_replies.take(nowMs);
}

qint64 SimTool::nextArrival() const
{
    return m_vanished || m_stopped ? -1 : m_replies.next();
}

bool SimTool::stopsInBlock()
{
    if (m_faults.toolStopInBlock < 0 || m_faults.toolStopInBlock != m_boot.blocksFlashed()
        || m_boot.blockBytesTaken() < m_faults.toolStopAfterBlockBytes)
        return false;
    // Whatever the tool had not yet passed back is lost with it.
    m_stopped = true;
    m_stopVanishes = m_faults.toolStopVanishes;
    m_replies.clear();
    m_partial.clear();
    m_held = {};
    return true;
}

void SimTool::armFaults(const Faults &faults)
{
    m_stopped = false;
    m_stopVanishes = false;
    m_framesUntilVanish = faults.vanishAfterFrames;
    if (m_framesUntilVanish == 0) {
        m_vanished = true;
        m_replies.clear();
    }
}

void SimTool::handleFrame(const QByteArray &frame, qint64 nowMs)
{
    m_log.append({nowMs, frame});

    if (!m_faults.toolSilent) {
        // A held first copy goes out alone unless this frame is its second copy.
        if (m_held.valid) {
            const bool secondCopy = frame.size() == 3
                                    && static_cast<quint8>(frame.at(0)) == m_held.address
                                    && static_cast<quint8>(frame.at(1)) == m_held.data
                                    && frame.at(2) == 1;
            if (!secondCopy) {
                const Held held = m_held;
                m_held = {};
                forwardFrame(held.address, held.data, false, nowMs);
            }
        }
        m_boot.frameSeen(frame);

        if (static_cast<quint8>(frame.at(0)) == BootStart) {
            const std::optional<BootAnswer> answer = m_boot.handleFrame(frame, nowMs);
            if (answer)
                queueReply(answer->status, answer->value, answer->delayMs, nowMs);
        } else if (frame.size() == 3) {
            handleToolFrame(static_cast<quint8>(frame.at(0)), static_cast<quint8>(frame.at(1)),
                            static_cast<quint8>(frame.at(2)), nowMs);
        }
    }

    if (m_framesUntilVanish > 0 && --m_framesUntilVanish == 0) {
        m_vanished = true;
        m_replies.clear();
        m_partial.clear();
    }
}

void SimTool::handleToolFrame(quint8 address, quint8 data, quint8 mode, qint64 nowMs)
{
    if (m_held.valid) {
        // Second copy of a held command: the bus carries both copies back to
        // back, which is what a send-twice command needs.
        m_held = {};
        forwardFrame(address, data, true, nowMs);
        queueReply(1, 0, AckDelayMs, nowMs);
        return;
    }
    switch (mode) {
    case 1:
        forwardFrame(address, data, false, nowMs);
        queueReply(1, 0, AckDelayMs, nowMs);
        break;
    case 2:
        m_held = {true, address, data};
        queueReply(1, 0, AckDelayMs, nowMs);
        break;
    case 3: {
        const int answer = forwardFrame(address, data, false, nowMs);
        if (answer >= 0)
            queueReply(1, static_cast<quint8>(answer), BackwardDelayMs, nowMs);
        else
            queueReply(0, 0, NoAnswerDelayMs, nowMs);
        break;
    }
    default:
        // A mode the tool does not know: nothing goes on the bus.
        queueReply(0, 0, AckDelayMs, nowMs);
        break;
    }
}

int SimTool::forwardFrame(quint8 address, quint8 data, bool twice, qint64 nowMs)
{
    // The gear hears the bus only while its application runs.
    if (!m_boot.applicationListening(nowMs))
        return -1;
    return m_gear.forwardFrame(address, data, twice);
}

void SimTool::queueReply(quint8 status, quint8 value, int delayMs, qint64 nowMs)
{
    if (status == 1 && m_faults.statusByte >= 0)
        status = static_cast<quint8>(m_faults.statusByte);
    QByteArray bytes;
    bytes.append(static_cast<char>(status));
    bytes.append(static_cast<char>(value));
    bytes.append(m_faults.extraReplyBytes);
    queueBytes(bytes, delayMs, nowMs);
}

void SimTool::queueBytes(const QByteArray &bytes, int delayMs, qint64 nowMs)
{
    // The tool handles one frame at a time: a frame that comes while it is
    // still busy with an earlier one (a burst of bytes read as frames) waits
    // for it, and a reply never overtakes the reply to an earlier frame.
    if (m_faults.replyAtOnce)
        delayMs = 0;
    m_busyUntil = qMax(nowMs, m_busyUntil) + delayMs;
    const qint64 at = qMax(m_busyUntil + m_faults.extraDelayMs, m_lastArrival);
    if (m_faults.splitReply && bytes.size() > 1) {
        m_replies.push(bytes.left(1), at);
        m_replies.push(bytes.mid(1), at + SplitGapMs);
        m_lastArrival = at + SplitGapMs;
    } else {
        m_replies.push(bytes, at);
        m_lastArrival = at;
    }
    if (m_faults.duplicateAfterMs >= 0)
        m_replies.push(bytes, at + m_faults.duplicateAfterMs);
}

} // namespace sim
