#pragma once
// The simulated DALI interface tool with one control gear and its bootloader behind it.

#include "sim/simpeer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVector>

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
    // >=0: the bootloader takes that block's announcement and hangs: it
    // swallows every later byte and answers nothing until a power cycle.
    int bootHangAtAnnounce = -1;
};

// A DALI interface tool with one LED control gear and the gear's bootloader behind it.
class SimDevice : public SimPeer
{
    // The gear follows IEC 62386-102 and device type 6 (-207): its variables,
    // the send-twice rule and the memory banks with their access rules. Every
    // reply is queued with the time at which its bytes reach the host.
public:
    // Reply timings of the tool, in ms after the write of the frame. A mode 1
    // or 2 frame costs its 3 bytes at 19200 baud and one DALI forward frame; a
    // backward frame follows the forward frame after the settling time; with no
    // backward frame the tool gives up once the backward window has closed.
    static constexpr int AckDelayMs = 26;
    static constexpr int BackwardDelayMs = 42;
    static constexpr int NoAnswerDelayMs = 50;
    static constexpr int BootReplyDelayMs = 30;
    static constexpr int SplitGapMs = 150;
    // A frame whose bytes stop for longer than this is incomplete and dropped.
    static constexpr int FrameGapMs = 50;
    // After mains power returns, the bootloader waits this long for CMDEnterBL
    // before it starts the application.
    static constexpr int BootListenMs = 3000;
    // The bootloader's answer to the information request.
    static constexpr int BootInfoAnswer = 10;
    static constexpr int PhysicalMinLevel = 1;
    // Bootloader timings: erasing the application flash, and programming a
    // block once its last byte has arrived (19200 baud, 10 bits a byte).
    static constexpr int EraseMs = 700;
    static constexpr int BlockProgramMs = 25;
    static constexpr int BootAckByte = 10; // the bootloader ends each answer with a line feed

    explicit SimDevice(Family family = Family::ThreeChannel);

    // "r3c", "r2c", "r1c", "unknown", "none".
    static Family familyFromName(const QString &name, bool *ok);
    // The product index in bank 2 of a family (-1 for NoGear).
    static int productIndex(Family family);

    void hostWrite(const QByteArray &bytes, qint64 nowMs) override;
    QByteArray takeArrived(qint64 nowMs) override;
    qint64 nextArrival() const override;
    bool portVanished() const override;

    Family family() const;
    QList<FrameRecord> frameLog() const;
    void clearFrameLog();

    // -1: location (or bank) not implemented.
    int memory(int bank, int location) const;
    // Test back door; ignores locks and write rules. Creates the bank or
    // extends it when needed; -1 makes the location unimplemented.
    void setMemory(int bank, int location, int value);

    Faults faults() const;
    void setFaults(const Faults &f);

    // Update mode: the driver runs its bootloader and answers no DALI command.
    bool updateMode() const;
    void setUpdateMode(bool on);

    // Mains power of the driver. Off: the gear answers nothing. On: the driver
    // starts as after a power cycle (its bootloader listens for CMDEnterBL for
    // BootListenMs first).
    bool mainsPower() const;
    void setMainsPower(bool on, qint64 nowMs);

    // What the bootloader has flashed since its last erase, in block order.
    QByteArray flashedImage() const;
    int blocksFlashed() const;
    bool flashErased() const;
    // Information items written after a download: item -> value (the version
    // and boot flags as one byte).
    QMap<int, quint32> infoItems() const;
    // The baud rate frames' state: true between CMDBaudrate and CMDResetBaudRate.
    bool baudRateSet() const;

    // Gear state.
    int actualLevel() const;
    void setActualLevel(int level); // back door, no limits applied
    int powerOnLevel() const;
    int systemFailureLevel() const;
    int minLevel() const;
    int maxLevel() const;
    int fadeTime() const;
    int fadeRate() const;
    int extendedFadeTime() const; // multiplier << 4 | base, as QUERY EXTENDED FADE TIME
    int dimmingCurve() const;     // 0 logarithmic, 1 linear
    int fastFadeTime() const;
    int dtr0() const;
    int dtr1() const;
    int dtr2() const;
    bool writeEnabled() const;
    int statusByte() const; // the answer to QUERY STATUS
    int shortAddress() const; // 255: none
    void setShortAddress(int address);
    void setLampFailure(bool on);
    void setGearFailure(bool on);

private:
    struct Bank
    {
        QVector<int> bytes;       // -1: not implemented
        QVector<bool> writable;   // lockable locations (the lock byte is separate)
    };
    struct Held
    {
        bool valid = false;
        quint8 address = 0, data = 0;
    };

    // All of these run with m_mutex held.
    void consumeBytes(const QByteArray &bytes, qint64 nowMs);
    void handleFrame(const QByteArray &frame, qint64 nowMs);
    void handleToolFrame(quint8 address, quint8 data, quint8 mode, qint64 nowMs);
    void handleBootFrame(const QByteArray &frame, qint64 nowMs);
    void handleDownloadCommand(quint8 cmd, const QByteArray &frame, qint64 nowMs);
    void takeBlockByte(char byte, qint64 nowMs);
    void bootReply(bool good, int delayMs, qint64 nowMs);
    void queueReply(quint8 status, quint8 value, int delayMs, qint64 nowMs);
    void queueBytes(const QByteArray &bytes, int delayMs, qint64 nowMs);

    bool gearListening(qint64 nowMs);
    int forwardFrame(quint8 address, quint8 data, bool twice, qint64 nowMs);
    bool addressedToUs(quint8 address) const;
    int specialCommand(quint8 opcode, quint8 data);
    int command(quint8 opcode, bool twice);
    int deviceType6Command(quint8 opcode, bool twice);
    int readMemory();
    int writeMemory(quint8 data);
    void resetMemoryBanks(int which);
    void directArcPower(quint8 level);
    void goToLevel(int level);
    void resetVariables();
    void startApplication();
    bool resetState() const;
    int statusByteLocked() const;
    int byteAt(int bank, int location) const;
    int dimSteps() const;

    void buildBanks();
    void putBytes(int bank, int location, const QByteArray &bytes, bool writable);
    void putNumber(int bank, int location, quint64 value, int width, bool writable);
    void putText(int bank, int location, const QByteArray &text, int width);

    mutable QMutex m_mutex;
    const Family m_family;
    Faults m_faults;
    int m_framesUntilVanish = -1;
    bool m_vanished = false;

    // Interface tool.
    QByteArray m_partial;
    qint64 m_lastByteMs = 0;
    Held m_held;
    ReplyQueue m_replies;
    qint64 m_lastArrival = 0;
    QList<FrameRecord> m_log;

    // Driver.
    bool m_mains = true;
    bool m_updateMode = false;
    // Bootloader download.
    QByteArray m_flash;
    bool m_erased = false;
    int m_blocks = 0;
    int m_blockExpected = 0; // image bytes still to come for the announced block
    int m_repliesToLose = 0;
    bool m_hung = false;
    int m_blockSum = 0;
    QByteArray m_block;
    QMap<int, quint32> m_info;
    bool m_baudSet = false;
    qint64 m_bootListenUntil = -1;
    int m_enterBlCount = 0;

    // Control gear (IEC 62386-102 variables and device type 6 additions).
    int m_actual = 254;
    int m_lastActive = 254;
    int m_powerOn = 254;
    int m_sysFail = 254;
    int m_min = PhysicalMinLevel;
    int m_max = 254;
    int m_fadeTime = 0;
    int m_fadeRate = 7;
    int m_extFadeBase = 0;
    int m_extFadeMultiplier = 0;
    int m_curve = 0;
    int m_fastFade = 0;
    int m_shortAddress = 255;
    int m_dtr0 = 0, m_dtr1 = 0, m_dtr2 = 0;
    bool m_writeEnabled = false;
    int m_enabledDeviceType = -1;
    bool m_limitError = false;
    bool m_powerCycleSeen = true;
    bool m_lampFailure = false;
    bool m_gearFailure = false;

    QMap<int, Bank> m_banks;
    QMap<int, Bank> m_factoryBanks; // for RESET MEMORY BANK
};

} // namespace sim
