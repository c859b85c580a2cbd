#pragma once
// The simulated DALI interface tool with one control gear and its bootloader behind it.

#include "sim/simbootloader.h"
#include "sim/simgear.h"
#include "sim/simpeer.h"
#include "sim/simtool.h"
#include "sim/simtypes.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

namespace sim {

// A DALI interface tool with one LED control gear and the gear's bootloader behind it.
class SimDevice : public SimPeer
{
    // A facade over the tool (SimTool), the gear (SimGear) with its banks
    // (SimBanks) and the bootloader (SimBootloader), under one lock.
public:
    // The parts' timings and answers, under the names the tests know.
    static constexpr int AckDelayMs = SimTool::AckDelayMs;
    static constexpr int BackwardDelayMs = SimTool::BackwardDelayMs;
    static constexpr int NoAnswerDelayMs = SimTool::NoAnswerDelayMs;
    static constexpr int BootReplyDelayMs = SimBootloader::BootReplyDelayMs;
    static constexpr int SplitGapMs = SimTool::SplitGapMs;
    static constexpr int FrameGapMs = SimTool::FrameGapMs;
    static constexpr int BootListenMs = SimBootloader::BootListenMs;
    static constexpr int BootInfoAnswer = SimBootloader::BootInfoAnswer;
    static constexpr int PhysicalMinLevel = SimGear::PhysicalMinLevel;
    static constexpr int EraseMs = SimBootloader::EraseMs;
    static constexpr int BlockProgramMs = SimBootloader::BlockProgramMs;
    static constexpr int BootAckByte = SimBootloader::BootAckByte;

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
    // Also restarts a tool that stopped (Faults::toolStopInBlock).
    void setFaults(const Faults &f);
    // The tool stopped in a block and has not been restarted.
    bool toolStopped() const;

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
    // One lock over all parts: the host's port thread and the test's thread
    // both reach the device, and the parts never lock on their own.
    mutable QMutex m_mutex;
    const Family m_family;
    Faults m_faults; // the parts read the faults from here as they act
    SimGear m_gear;
    SimBootloader m_boot;
    SimTool m_tool;
};

} // namespace sim
