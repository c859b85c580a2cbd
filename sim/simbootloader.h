#pragma once
// The simulated driver's firmware side: mains power, the bootloader and its download.

#include "sim/simtypes.h"

#include <QByteArray>
#include <QMap>

#include <optional>

namespace sim {

class SimGear;

// An answer of the bootloader as the tool sends it on: status and value byte,
// due delayMs after the frame that asked for it.
struct BootAnswer
{
    quint8 status;
    quint8 value;
    int delayMs;
};

// The driver's bootloader: application or update mode, entry from the
// application and at power-up, the information request, the baud-rate frames,
// the erase, announced blocks with their sums, information items and exit.
// It keeps the flashed image so that a test can compare it with the HEX file.
class SimBootloader
{
public:
    static constexpr int BootReplyDelayMs = 30;
    // After mains power returns, the bootloader waits this long for CMDEnterBL
    // before it starts the application.
    static constexpr int BootListenMs = 3000;
    // The bootloader's answer to the information request.
    static constexpr int BootInfoAnswer = 10;
    // Erasing the application flash, and programming a block once its last
    // byte has arrived (19200 baud, 10 bits a byte).
    static constexpr int EraseMs = 700;
    static constexpr int BlockProgramMs = 25;
    static constexpr int BootAckByte = 10; // the bootloader ends each answer with a line feed

    // `gear` is the application it starts; the download faults are read from
    // `faults` as each frame comes.
    SimBootloader(bool present, SimGear &gear, const Faults &faults);

    // True while the application runs and so the gear hears the DALI bus.
    bool applicationListening(qint64 nowMs);

    // Every complete frame the tool takes, before it is handled: the
    // application counts the entry requests that come back to back.
    void frameSeen(const QByteArray &frame);
    // A bootloader frame (start byte, length, command, parameters, sum).
    std::optional<BootAnswer> handleFrame(const QByteArray &frame, qint64 nowMs);
    // While a block is announced its image bytes come unframed, one by one.
    bool expectsBlockBytes() const { return m_blockExpected > 0; }
    // The bytes of the announced block taken so far.
    int blockBytesTaken() const { return m_block.size(); }
    // When the byte completes the block, `completed` receives the whole block.
    std::optional<BootAnswer> takeBlockByte(char byte, QByteArray *completed);
    // A hung bootloader swallows every byte until a power cycle.
    bool hung() const { return m_hung; }

    // Called when the faults are set: arms the count of answers to lose.
    void armFaults(const Faults &faults);

    bool updateMode() const { return m_updateMode; }
    void setUpdateMode(bool on);
    bool mainsPower() const { return m_mains; }
    void setMainsPower(bool on, qint64 nowMs);

    QByteArray flashedImage() const { return m_flash; }
    int blocksFlashed() const { return m_blocks; }
    bool flashErased() const { return m_erased; }
    QMap<int, quint32> infoItems() const { return m_info; }
    bool baudRateSet() const { return m_baudSet; }

private:
    std::optional<BootAnswer> downloadCommand(quint8 cmd, const QByteArray &frame);
    std::optional<BootAnswer> reply(bool good, int delayMs);
    void startApplication();

    const bool m_present;
    SimGear &m_gear;
    const Faults &m_faults;

    bool m_mains = true;
    bool m_updateMode = false;
    qint64 m_listenUntil = -1;
    int m_enterCount = 0;

    QByteArray m_flash;
    bool m_erased = false;
    int m_blocks = 0;
    int m_blockExpected = 0; // image bytes still to come for the announced block
    int m_repliesToLose = 0;
    bool m_announceGarbled = false; // the garbled announcement answer came
    bool m_hung = false;
    int m_blockSum = 0;
    QByteArray m_block;
    QMap<int, quint32> m_info;
    bool m_baudSet = false;
};

} // namespace sim
