#pragma once
// What the simulator's parts and its users share: the family on the bus, the
// frame record and the faults to put into the tool, the gear or the bootloader.

#include <QByteArray>
#include <QtGlobal>

namespace sim {

// Which driver sits on the simulated bus.
enum class Family { ThreeChannel, TwoChannel, SingleChannel, Unrecognised, NoGear };

// One frame as received from the host, at the time of the write that completed it.
struct FrameRecord
{
    qint64 timeMs;
    QByteArray bytes;
};

// Misbehaviour to put on demand into the tool or the gear.
struct Faults
{
    // The interface tool answers nothing at all and passes nothing to the
    // bus; frames are still logged.
    bool toolSilent = false;
    int statusByte = -1; // >=0: every reply's status byte is this instead of 1
    // A WRITE MEMORY LOCATION to that place, with write access open, answers
    // wrongWriteAnswer and stores nothing; DTR0 still steps on.
    int wrongWriteBank = -1, wrongWriteLocation = -1, wrongWriteAnswer = 0;
    // With the place above: the answer is the byte written, as if stored.
    bool wrongWriteEchoes = false;
    // A READ MEMORY LOCATION of that place gets no answer (a worn cell, a
    // disturbed backward frame); DTR0 still steps on.
    int silentReadBank = -1, silentReadLocation = -1;
    bool splitReply = false; // reply's 2nd byte arrives 150 ms after its 1st
    int extraDelayMs = 0;    // slow reply: added to every reply's delay
    // Every reply is ready the moment its frame is in, as a fast tool on a
    // pseudo-terminal answers; overrides the timings below, not extraDelayMs.
    bool replyAtOnce = false;
    QByteArray extraReplyBytes; // appended to every status-and-value reply
    // >=0: every reply comes again, whole, that many ms after itself (a tool
    // that sends a stale buffer once more).
    int duplicateAfterMs = -1;
    // >=0: the port vanishes once that many more frames have come in (0: at
    // once). The last of them still reaches the gear, but its reply and every
    // later one are lost, and portVanished() stays true from then on.
    int vanishAfterFrames = -1;
    // Bootloader download.
    bool bootRefuseErase = false;  // the erase is answered with a failure
    int bootRefuseAnnounceAt = -1; // >=0: that block's announcement is refused
    int bootRefuseBlockAt = -1;    // >=0: that block is refused after its bytes
    bool bootSilentInfo = false;   // information items get no answer
    // Answers of the bootloader lost on the way back; it still acts on the frame.
    int bootLoseReplies = 0;          // its next N answers to download commands
    int bootLoseAnnounceReplyAt = -1; // >=0: the answer to that block's announcement
    int bootLoseBlockReplyAt = -1;    // >=0: the answer to that block
    // >=0: the bootloader takes that block's announcement, but its answer
    // [1, 10] is damaged on the line into [0, 10], a refusal; once, the first
    // time the block is announced after the faults are set.
    int bootGarbleAnnounceReplyAt = -1;
    // >=0: the bootloader takes that block's announcement and hangs: it
    // swallows every later byte and answers nothing until a power cycle.
    int bootHangAtAnnounce = -1;
    // >=0: the tool stops in the middle of a download, once block N's
    // announcement and the first toolStopAfterBlockBytes bytes of the block
    // have reached the bootloader, which goes on waiting for the rest: from
    // then on the tool passes nothing on and answers nothing (a hanging
    // tool), and with toolStopVanishes its port goes away (a pulled tool, a
    // network tool's connection cut). Setting the faults again restarts the
    // tool; the driver keeps its state.
    int toolStopInBlock = -1;
    int toolStopAfterBlockBytes = 0;
    bool toolStopVanishes = false;
};

} // namespace sim
