#pragma once
// The simulated DALI interface tool: framing, the mode byte, replies and their faults.

#include "sim/simpeer.h"
#include "sim/simtypes.h"

#include <QByteArray>
#include <QList>

namespace sim {

class SimBootloader;
class SimGear;

// The interface tool between the host's serial port and the DALI bus: it cuts
// the host's bytes into three-byte tool frames and bootloader frames, obeys
// the mode byte, carries a mode 2 frame and its mode 1 copy as one send-twice
// command, and queues every reply with the time at which its bytes reach the
// host, with the reply faults applied.
class SimTool
{
public:
    // Reply timings of the tool, in ms after the write of the frame. A mode 1
    // or 2 frame costs its 3 bytes at 19200 baud and one DALI forward frame; a
    // backward frame follows the forward frame after the settling time; with no
    // backward frame the tool gives up once the backward window has closed.
    static constexpr int AckDelayMs = 26;
    static constexpr int BackwardDelayMs = 42;
    static constexpr int NoAnswerDelayMs = 50;
    static constexpr int SplitGapMs = 150;
    // A frame whose bytes stop for longer than this is incomplete and dropped.
    static constexpr int FrameGapMs = 50;

    // The tool reaches `gear` over the bus while `boot` lets the application
    // run, and passes bootloader frames to `boot`. The reply faults are read
    // from `faults` as each reply is queued.
    SimTool(SimGear &gear, SimBootloader &boot, const Faults &faults);

    void hostWrite(const QByteArray &bytes, qint64 nowMs);
    QByteArray takeArrived(qint64 nowMs);
    qint64 nextArrival() const;
    bool portVanished() const { return m_vanished || (m_stopped && m_stopVanishes); }
    bool stopped() const { return m_stopped; }

    QList<FrameRecord> frameLog() const { return m_log; }
    void clearFrameLog() { m_log.clear(); }

    // Called when the faults are set: arms the vanishing port, and restarts
    // a tool that stopped.
    void armFaults(const Faults &faults);

private:
    // A mode 2 frame waiting for its mode 1 copy.
    struct Held
    {
        bool valid = false;
        quint8 address = 0, data = 0;
    };

    // True when the tool stops before passing the next byte of a block on.
    bool stopsInBlock();
    void handleFrame(const QByteArray &frame, qint64 nowMs);
    void handleToolFrame(quint8 address, quint8 data, quint8 mode, qint64 nowMs);
    int forwardFrame(quint8 address, quint8 data, bool twice, qint64 nowMs);
    void queueReply(quint8 status, quint8 value, int delayMs, qint64 nowMs);
    void queueBytes(const QByteArray &bytes, int delayMs, qint64 nowMs);

    SimGear &m_gear;
    SimBootloader &m_boot;
    const Faults &m_faults;
    int m_framesUntilVanish = -1;
    bool m_vanished = false;
    // Stopped in a block (toolStopInBlock): hanging, or gone with its port.
    bool m_stopped = false;
    bool m_stopVanishes = false;

    QByteArray m_partial;
    qint64 m_lastByteMs = 0;
    Held m_held;
    ReplyQueue m_replies;
    qint64 m_lastArrival = 0;
    qint64 m_busyUntil = 0; // the tool is done with the frames it has taken
    QList<FrameRecord> m_log;
};

} // namespace sim
