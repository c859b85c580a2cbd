#include "sim/simdevice.h"

#include <QMutexLocker>

#include <cmath>

namespace sim {

namespace {

constexpr quint8 BootStart = 250;
constexpr quint8 Yes = 0xFF; // DALI backward frame for YES
constexpr int Mask = 255;
constexpr int NoShortAddress = 255;
constexpr int Unlocked = 0x55; // lock byte value that opens a bank
constexpr int LockedAtPowerUp = 0xFF;
constexpr int MinFastFadeTime = 4;
constexpr int MaxFastFadeTime = 27;

// Address bytes.
constexpr quint8 BroadcastDapc = 0xFE;
constexpr quint8 BroadcastCommand = 0xFF;
constexpr quint8 UnaddressedDapc = 0xFC;
constexpr quint8 UnaddressedCommand = 0xFD;

// Special commands (the address byte is the opcode).
enum Special : quint8 {
    Terminate = 0xA1,
    Dtr0 = 0xA3,
    EnableDeviceType = 0xC1,
    Dtr1 = 0xC3,
    Dtr2 = 0xC5,
    WriteMemoryLocation = 0xC7,
    WriteMemoryLocationNoReply = 0xC9,
};

// Commands (data byte of an addressed command frame).
enum Command : quint8 {
    Off = 0x00,
    Up = 0x01,
    Down = 0x02,
    StepUp = 0x03,
    StepDown = 0x04,
    RecallMaxLevel = 0x05,
    RecallMinLevel = 0x06,
    StepDownAndOff = 0x07,
    OnAndStepUp = 0x08,
    GoToLastActiveLevel = 0x0A,
    Reset = 0x20,
    StoreActualLevelInDtr0 = 0x21,
    SavePersistentVariables = 0x22,
    SetOperatingMode = 0x23,
    ResetMemoryBank = 0x24,
    IdentifyDevice = 0x25,
    SetMaxLevel = 0x2A,
    SetMinLevel = 0x2B,
    SetSystemFailureLevel = 0x2C,
    SetPowerOnLevel = 0x2D,
    SetFadeTime = 0x2E,
    SetFadeRate = 0x2F,
    SetExtendedFadeTime = 0x30,
    SetShortAddress = 0x80,
    EnableWriteMemory = 0x81,
    QueryStatus = 0x90,
    QueryControlGearPresent = 0x91,
    QueryLampFailure = 0x92,
    QueryLampPowerOn = 0x93,
    QueryLimitError = 0x94,
    QueryResetState = 0x95,
    QueryMissingShortAddress = 0x96,
    QueryVersionNumber = 0x97,
    QueryContentDtr0 = 0x98,
    QueryDeviceType = 0x99,
    QueryPhysicalMinimum = 0x9A,
    QueryPowerFailure = 0x9B,
    QueryContentDtr1 = 0x9C,
    QueryContentDtr2 = 0x9D,
    QueryOperatingMode = 0x9E,
    QueryLightSourceType = 0x9F,
    QueryActualLevel = 0xA0,
    QueryMaxLevel = 0xA1,
    QueryMinLevel = 0xA2,
    QueryPowerOnLevel = 0xA3,
    QuerySystemFailureLevel = 0xA4,
    QueryFadeTimeFadeRate = 0xA5,
    QueryExtendedFadeTime = 0xA8,
    QueryControlGearFailure = 0xAA,
    QueryGroups0To7 = 0xC0,
    QueryGroups8To15 = 0xC1,
    QueryRandomAddressH = 0xC2,
    QueryRandomAddressL = 0xC4,
    ReadMemoryLocation = 0xC5,
};

// Device type 6 (LED modules) application extended commands.
enum Dt6 : quint8 {
    ReferenceSystemPower = 0xE0,
    SelectDimmingCurve = 0xE3,
    SetFastFadeTime = 0xE4,
    QueryGearType = 0xED,
    QueryDimmingCurve = 0xEE,
    QueryPossibleOperatingModes = 0xEF,
    QueryFeatures = 0xF0,
    QueryFailureStatus = 0xF1,
    QueryOpenCircuit = 0xF3,
    QueryDt6OperatingMode = 0xFC,
    QueryFastFadeTime = 0xFD,
    QueryMinFastFadeTime = 0xFE,
    QueryExtendedVersionNumber = 0xFF,
};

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

// Configuration commands take effect only when received twice in a row.
bool isConfigCommand(quint8 opcode)
{
    return opcode >= Reset && opcode <= EnableWriteMemory;
}

bool isDt6ConfigCommand(quint8 opcode)
{
    return opcode >= ReferenceSystemPower && opcode <= SetFastFadeTime;
}

bool isSpecialCommand(quint8 address)
{
    return address >= 0xA0 && address <= 0xCB;
}

bool isEnterBootloader(const QByteArray &f)
{
    return f == QByteArray("\xFA\x04\x07\x05", 4);
}

struct FamilyData
{
    int productIndex;
    quint64 gtin;
    int firmwareMajor, firmwareMinor;
    quint64 identification;
    int channelMask;
    int inputPowerW;
    int lightOutputLm;
    const char *idString;
    bool blocks2, blocks3; // CLO current-time blocks in use besides block 1
};

FamilyData familyData(Family family)
{
    switch (family) {
    case Family::TwoChannel:
        return {6029, 4065400006029ULL, 1, 2, 2024052100006029ULL, 5, 100, 12000,
                "Area luminaire R2C 2x50W", false, true};
    case Family::SingleChannel:
        return {134, 4065400000134ULL, 2, 1, 2024052100000134ULL, 1, 50, 6000,
                "Downlight R1C 50W", false, false};
    case Family::Unrecognised:
        return {135, 4065400000135ULL, 0, 9, 2024052100000135ULL, 7, 150, 18000,
                "Engineering sample", true, true};
    case Family::ThreeChannel:
    case Family::NoGear:
        break;
    }
    return {129, 4065400000129ULL, 1, 4, 2024052100000129ULL, 7, 150, 18000,
            "Street luminaire R3C 3x50W", true, true};
}

} // namespace

SimDevice::SimDevice(Family family) : m_family(family)
{
    buildBanks();
    m_factoryBanks = m_banks;
}

Family SimDevice::familyFromName(const QString &name, bool *ok)
{
    const QString n = name.trimmed().toLower();
    bool found = true;
    Family f = Family::ThreeChannel;
    if (n == QLatin1String("r3c"))
        f = Family::ThreeChannel;
    else if (n == QLatin1String("r2c"))
        f = Family::TwoChannel;
    else if (n == QLatin1String("r1c"))
        f = Family::SingleChannel;
    else if (n == QLatin1String("unknown"))
        f = Family::Unrecognised;
    else if (n == QLatin1String("none"))
        f = Family::NoGear;
    else
        found = false;
    if (ok)
        *ok = found;
    return f;
}

int SimDevice::productIndex(Family family)
{
    return family == Family::NoGear ? -1 : familyData(family).productIndex;
}

// ---- Host side -------------------------------------------------------------

void SimDevice::hostWrite(const QByteArray &bytes, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_vanished)
        return;
    consumeBytes(bytes, nowMs);
}

QByteArray SimDevice::takeArrived(qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (m_vanished)
        return {};
    return m_replies.take(nowMs);
}

qint64 SimDevice::nextArrival() const
{
    QMutexLocker lock(&m_mutex);
    return m_vanished ? -1 : m_replies.next();
}

bool SimDevice::portVanished() const
{
    QMutexLocker lock(&m_mutex);
    return m_vanished;
}

void SimDevice::consumeBytes(const QByteArray &bytes, qint64 nowMs)
{
    // The tool reads a frame as one burst; a frame whose rest does not follow
    // promptly is a fragment of something else and is thrown away.
    if (!m_partial.isEmpty() && nowMs - m_lastByteMs > FrameGapMs)
        m_partial.clear();
    if (!bytes.isEmpty())
        m_lastByteMs = nowMs;

    // The image bytes of a block follow its announcement unframed; the
    // bootloader takes them before any framing applies.
    for (char c : bytes) {
        if (m_vanished || m_hung)
            return;
        if (m_blockExpected > 0) {
            takeBlockByte(c, nowMs);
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

void SimDevice::handleFrame(const QByteArray &frame, qint64 nowMs)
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
        if (!isEnterBootloader(frame))
            m_enterBlCount = 0;

        if (static_cast<quint8>(frame.at(0)) == BootStart)
            handleBootFrame(frame, nowMs);
        else if (frame.size() == 3)
            handleToolFrame(static_cast<quint8>(frame.at(0)), static_cast<quint8>(frame.at(1)),
                            static_cast<quint8>(frame.at(2)), nowMs);
    }

    if (m_framesUntilVanish > 0 && --m_framesUntilVanish == 0) {
        m_vanished = true;
        m_replies.clear();
        m_partial.clear();
    }
}

void SimDevice::handleToolFrame(quint8 address, quint8 data, quint8 mode, qint64 nowMs)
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

void SimDevice::handleBootFrame(const QByteArray &frame, qint64 nowMs)
{
    if (frame.size() < 4)
        return;
    quint8 sum = 0;
    for (int i = 0; i < frame.size() - 1; ++i)
        sum = static_cast<quint8>(sum + static_cast<quint8>(frame.at(i)));
    if (sum != static_cast<quint8>(frame.at(frame.size() - 1)))
        return; // a damaged frame is ignored by the bootloader and the application alike
    if (m_family == Family::NoGear || !m_mains)
        return;

    const bool listening = m_bootListenUntil >= 0 && nowMs < m_bootListenUntil;
    const quint8 cmd = static_cast<quint8>(frame.at(2));

    if (cmd == BootEnter && isEnterBootloader(frame)) {
        if (m_updateMode)
            return;
        if (listening) {
            // Right after power-up the bootloader itself takes the request.
            m_updateMode = true;
            m_bootListenUntil = -1;
            return;
        }
        // The running application hands over only when asked beforehand
        // through bank 8 location 8 and then given the request twice.
        if (++m_enterBlCount >= 2 && byteAt(8, 8) == 85) {
            m_updateMode = true;
            m_enterBlCount = 0;
            m_banks[8].bytes[8] = 0;
        }
        return;
    }

    if (!m_updateMode && !listening)
        return; // the application does not answer bootloader frames

    switch (cmd) {
    case BootInfo:
        queueReply(1, BootInfoAnswer, BootReplyDelayMs, nowMs);
        break;
    case BootExit:
        if (m_updateMode)
            startApplication();
        break;
    default:
        if (m_updateMode)
            handleDownloadCommand(cmd, frame, nowMs);
        break;
    }
}

void SimDevice::bootReply(bool good, int delayMs, qint64 nowMs)
{
    if (m_repliesToLose > 0) {
        --m_repliesToLose;
        return;
    }
    queueReply(good ? 1 : 0, BootAckByte, delayMs, nowMs);
}

void SimDevice::handleDownloadCommand(quint8 cmd, const QByteArray &frame, qint64 nowMs)
{
    const auto param = [&frame](int i) {
        return 3 + i < frame.size() - 1 ? static_cast<quint8>(frame.at(3 + i)) : -1;
    };
    switch (cmd) {
    case BootBaud:
        if (param(0) == 0 || param(0) == 1) {
            m_baudSet = m_baudSet || param(0) == 1;
            bootReply(true, BootReplyDelayMs, nowMs);
        } else if (param(0) == 2) {
            m_baudSet = false; // no answer: the tool's baud rate changes back at once
        }
        break;
    case BootErase:
        if (param(0) != 5)
            break;
        if (m_faults.bootRefuseErase) {
            bootReply(false, EraseMs, nowMs);
            break;
        }
        m_flash.clear();
        m_blocks = 0;
        m_erased = true;
        bootReply(true, EraseMs, nowMs);
        break;
    case BootAnnounce: {
        if (frame.size() != 9 || param(0) != 5)
            break;
        const int size = param(1) * 256 + param(2);
        const bool refused = !m_erased || size == 0 || size > 512
                             || m_faults.bootRefuseAnnounceAt == m_blocks;
        if (!refused && m_faults.bootHangAtAnnounce == m_blocks) {
            m_hung = true;
            break;
        }
        if (!refused) {
            m_blockExpected = size;
            m_blockSum = param(3) * 256 + param(4);
            m_block.clear();
        }
        if (refused || m_faults.bootLoseAnnounceReplyAt != m_blocks)
            bootReply(!refused, BootReplyDelayMs, nowMs);
        break;
    }
    case BootWriteInfo: {
        const int item = param(0);
        if (frame.size() == 9 && (item == 5 || item == 21))
            m_info[item] = quint32(param(1)) << 24 | quint32(param(2)) << 16
                           | quint32(param(3)) << 8 | quint32(param(4));
        else if (frame.size() == 6 && (item == 37 || item == 69 || item == 133))
            m_info[item] = quint32(param(1));
        else
            break;
        if (!m_faults.bootSilentInfo)
            bootReply(true, BootReplyDelayMs, nowMs);
        break;
    }
    default:
        break;
    }
}

void SimDevice::takeBlockByte(char byte, qint64 nowMs)
{
    m_block.append(byte);
    if (--m_blockExpected > 0)
        return;
    m_log.append({nowMs, m_block});
    int sum = 0;
    for (char c : qAsConst(m_block))
        sum = (sum + static_cast<quint8>(c)) % 65536;
    const bool good = sum == m_blockSum && m_faults.bootRefuseBlockAt != m_blocks;
    const bool answerLost = good && m_faults.bootLoseBlockReplyAt == m_blocks;
    if (good) {
        m_flash.append(m_block);
        ++m_blocks;
    }
    // The block's bytes take their time on the wire before the bootloader
    // can program them.
    const int wireMs = (m_block.size() * 10 * 1000 + 19199) / 19200;
    if (!answerLost)
        bootReply(good, wireMs + BlockProgramMs, nowMs);
    m_block.clear();
}

QByteArray SimDevice::flashedImage() const
{
    QMutexLocker lock(&m_mutex);
    return m_flash;
}

int SimDevice::blocksFlashed() const
{
    QMutexLocker lock(&m_mutex);
    return m_blocks;
}

bool SimDevice::flashErased() const
{
    QMutexLocker lock(&m_mutex);
    return m_erased;
}

QMap<int, quint32> SimDevice::infoItems() const
{
    QMutexLocker lock(&m_mutex);
    return m_info;
}

bool SimDevice::baudRateSet() const
{
    QMutexLocker lock(&m_mutex);
    return m_baudSet;
}

void SimDevice::queueReply(quint8 status, quint8 value, int delayMs, qint64 nowMs)
{
    if (status == 1 && m_faults.statusByte >= 0)
        status = static_cast<quint8>(m_faults.statusByte);
    QByteArray bytes;
    bytes.append(static_cast<char>(status));
    bytes.append(static_cast<char>(value));
    bytes.append(m_faults.extraReplyBytes);
    queueBytes(bytes, delayMs, nowMs);
}

void SimDevice::queueBytes(const QByteArray &bytes, int delayMs, qint64 nowMs)
{
    // The tool handles one frame at a time, so a reply never overtakes the
    // reply to an earlier frame.
    if (m_faults.replyAtOnce)
        delayMs = 0;
    const qint64 at = qMax(nowMs + delayMs + m_faults.extraDelayMs, m_lastArrival);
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

// ---- Control gear ----------------------------------------------------------

bool SimDevice::gearListening(qint64 nowMs)
{
    if (m_family == Family::NoGear || !m_mains || m_updateMode)
        return false;
    if (m_bootListenUntil >= 0) {
        if (nowMs < m_bootListenUntil)
            return false; // the bootloader still waits for CMDEnterBL
        m_bootListenUntil = -1;
    }
    return true;
}

bool SimDevice::addressedToUs(quint8 address) const
{
    if (address == BroadcastCommand || address == BroadcastDapc)
        return true;
    if (address == UnaddressedCommand || address == UnaddressedDapc)
        return m_shortAddress == NoShortAddress;
    if (address < 0x80)
        return (address >> 1) == m_shortAddress;
    return false; // group addresses: the gear belongs to no group
}

int SimDevice::forwardFrame(quint8 address, quint8 data, bool twice, qint64 nowMs)
{
    if (!gearListening(nowMs))
        return -1;
    if (isSpecialCommand(address))
        return specialCommand(address, data);
    if (!addressedToUs(address))
        return -1;
    if ((address & 1) == 0) {
        m_enabledDeviceType = -1;
        m_writeEnabled = false;
        directArcPower(data);
        return -1;
    }
    return command(data, twice);
}

int SimDevice::specialCommand(quint8 opcode, quint8 data)
{
    // ENABLE DEVICE TYPE reaches only the command right after it.
    if (opcode != EnableDeviceType)
        m_enabledDeviceType = -1;
    switch (opcode) {
    case Dtr0:
        m_dtr0 = data;
        return -1;
    case Dtr1:
        m_dtr1 = data;
        return -1;
    case Dtr2:
        m_dtr2 = data;
        return -1;
    case WriteMemoryLocation:
        return writeMemory(data);
    case WriteMemoryLocationNoReply:
        writeMemory(data);
        return -1;
    case EnableDeviceType:
        m_writeEnabled = false;
        m_enabledDeviceType = data;
        return -1;
    default:
        // TERMINATE and the addressing commands: no addressing is modelled.
        m_writeEnabled = false;
        return -1;
    }
}

int SimDevice::command(quint8 opcode, bool twice)
{
    const int deviceType = m_enabledDeviceType;
    m_enabledDeviceType = -1;

    if (opcode >= 0xE0) {
        // Application extended commands mean something only for the device
        // type enabled just before them.
        if (deviceType != 6)
            return -1;
        return deviceType6Command(opcode, twice);
    }
    if (isConfigCommand(opcode) && !twice)
        return -1; // a configuration command heard once is ignored

    // Write access lasts only through the DTR loads, their queries and the
    // memory writes that follow ENABLE WRITE MEMORY.
    if (opcode != EnableWriteMemory && opcode != QueryContentDtr0 && opcode != QueryContentDtr1
        && opcode != QueryContentDtr2)
        m_writeEnabled = false;

    const auto yesIf = [](bool b) { return b ? int(Yes) : -1; };
    switch (opcode) {
    case Off:
        goToLevel(0);
        return -1;
    case Up:
        if (m_actual > 0)
            goToLevel(qMin(m_actual + dimSteps(), m_max));
        return -1;
    case Down:
        if (m_actual > 0)
            goToLevel(qMax(m_actual - dimSteps(), m_min));
        return -1;
    case StepUp:
        if (m_actual > 0 && m_actual < m_max)
            goToLevel(m_actual + 1);
        return -1;
    case StepDown:
        if (m_actual > m_min)
            goToLevel(m_actual - 1);
        return -1;
    case RecallMaxLevel:
        goToLevel(m_max);
        return -1;
    case RecallMinLevel:
        goToLevel(m_min);
        return -1;
    case StepDownAndOff:
        if (m_actual > 0)
            goToLevel(m_actual <= m_min ? 0 : m_actual - 1);
        return -1;
    case OnAndStepUp:
        if (m_actual == 0)
            goToLevel(m_min);
        else if (m_actual < m_max)
            goToLevel(m_actual + 1);
        return -1;
    case GoToLastActiveLevel:
        goToLevel(m_lastActive);
        return -1;

    case Reset:
        resetVariables();
        return -1;
    case StoreActualLevelInDtr0:
        m_dtr0 = m_actual;
        return -1;
    case SavePersistentVariables:
    case SetOperatingMode: // only the standard operating mode 0 exists
    case IdentifyDevice:
        return -1;
    case ResetMemoryBank:
        resetMemoryBanks(m_dtr0);
        return -1;
    case SetMaxLevel:
        m_max = qBound(m_min, m_dtr0, 254);
        if (m_actual > m_max)
            m_actual = m_max;
        return -1;
    case SetMinLevel:
        m_min = qBound(int(PhysicalMinLevel), m_dtr0, m_max);
        if (m_actual > 0 && m_actual < m_min)
            m_actual = m_min;
        return -1;
    case SetSystemFailureLevel:
        m_sysFail = m_dtr0;
        return -1;
    case SetPowerOnLevel:
        m_powerOn = m_dtr0;
        return -1;
    case SetFadeTime:
        m_fadeTime = qMin(m_dtr0, 15);
        return -1;
    case SetFadeRate:
        m_fadeRate = qBound(1, m_dtr0, 15);
        return -1;
    case SetExtendedFadeTime:
        // Multipliers above 4 (one minute) do not exist; such a value switches
        // the extended fade time off.
        if (m_dtr0 > 0x4F) {
            m_extFadeBase = 0;
            m_extFadeMultiplier = 0;
        } else {
            m_extFadeBase = m_dtr0 & 0x0F;
            m_extFadeMultiplier = m_dtr0 >> 4;
        }
        return -1;
    case SetShortAddress:
        if (m_dtr0 == Mask)
            m_shortAddress = NoShortAddress;
        else if ((m_dtr0 & 0x81) == 0x01)
            m_shortAddress = m_dtr0 >> 1;
        return -1;
    case EnableWriteMemory:
        m_writeEnabled = true;
        return -1;

    case QueryStatus:
        return statusByteLocked();
    case QueryControlGearPresent:
        return Yes;
    case QueryLampFailure:
        return yesIf(m_lampFailure);
    case QueryLampPowerOn:
        return yesIf(m_actual > 0);
    case QueryLimitError:
        return yesIf(m_limitError);
    case QueryResetState:
        return yesIf(resetState());
    case QueryMissingShortAddress:
        return yesIf(m_shortAddress == NoShortAddress);
    case QueryVersionNumber:
        return 8; // IEC 62386-102 edition 2.0
    case QueryContentDtr0:
        return m_dtr0;
    case QueryDeviceType:
        return 6;
    case QueryPhysicalMinimum:
        return PhysicalMinLevel;
    case QueryPowerFailure:
        return yesIf(m_powerCycleSeen);
    case QueryContentDtr1:
        return m_dtr1;
    case QueryContentDtr2:
        return m_dtr2;
    case QueryOperatingMode:
        return 0;
    case QueryLightSourceType:
        return 6; // LED
    case QueryActualLevel:
        return m_actual;
    case QueryMaxLevel:
        return m_max;
    case QueryMinLevel:
        return m_min;
    case QueryPowerOnLevel:
        return m_powerOn;
    case QuerySystemFailureLevel:
        return m_sysFail;
    case QueryFadeTimeFadeRate:
        return m_fadeTime << 4 | m_fadeRate;
    case QueryExtendedFadeTime:
        return m_extFadeMultiplier << 4 | m_extFadeBase;
    case QueryControlGearFailure:
        return yesIf(m_gearFailure);
    case QueryGroups0To7:
    case QueryGroups8To15:
        return 0;
    case QueryRandomAddressH:
    case QueryRandomAddressH + 1:
    case QueryRandomAddressL:
        return 0xFF; // no random address drawn
    case ReadMemoryLocation:
        return readMemory();
    default:
        // Scenes, groups and the reserved opcodes are not modelled.
        return -1;
    }
}

int SimDevice::deviceType6Command(quint8 opcode, bool twice)
{
    if (isDt6ConfigCommand(opcode) && !twice)
        return -1;
    m_writeEnabled = false;
    switch (opcode) {
    case SelectDimmingCurve:
        if (m_dtr0 <= 1)
            m_curve = m_dtr0;
        return -1;
    case SetFastFadeTime:
        if (m_dtr0 == 0)
            m_fastFade = 0;
        else
            m_fastFade = qBound(MinFastFadeTime, m_dtr0, MaxFastFadeTime);
        return -1;
    case QueryGearType:
        return 0x05; // integrated LED power supply, AC supply
    case QueryDimmingCurve:
        return m_curve;
    case QueryPossibleOperatingModes:
        return 0x06; // amplitude modulation, current-controlled output
    case QueryFeatures:
        return 0x62; // open circuit detection, thermal shutdown, thermal overload
    case QueryFailureStatus:
        return m_lampFailure ? 0x02 : 0x00;
    case QueryOpenCircuit:
        return m_lampFailure ? int(Yes) : -1;
    case QueryDt6OperatingMode:
        return 0x06 | (m_curve == 1 ? 0x10 : 0x00);
    case QueryFastFadeTime:
        return m_fastFade;
    case QueryMinFastFadeTime:
        return MinFastFadeTime;
    case QueryExtendedVersionNumber:
        return 1;
    default:
        // Reference measurement and current protector commands are accepted
        // without effect; the other failure queries answer NO.
        return -1;
    }
}

int SimDevice::readMemory()
{
    const auto it = m_banks.constFind(m_dtr1);
    if (it == m_banks.constEnd())
        return -1; // an absent bank leaves DTR0 alone
    const int location = m_dtr0;
    // DTR0 steps on after every access so a host can read a run of bytes
    // with one DTR0 load; it stops at 255.
    if (m_dtr0 < 255)
        ++m_dtr0;
    return location < it->bytes.size() ? it->bytes.at(location) : -1;
}

int SimDevice::writeMemory(quint8 data)
{
    if (!m_writeEnabled)
        return -1;
    const auto it = m_banks.find(m_dtr1);
    if (it == m_banks.end())
        return -1;
    const int bank = m_dtr1;
    const int location = m_dtr0;
    if (m_dtr0 < 255)
        ++m_dtr0;

    if (bank == m_faults.wrongWriteBank && location == m_faults.wrongWriteLocation)
        return m_faults.wrongWriteEchoes ? data : m_faults.wrongWriteAnswer & 0xFF;
    // Bank 0 is read-only; absent locations take nothing.
    if (bank == 0 || location >= it->bytes.size() || it->bytes.at(location) < 0)
        return -1;
    // The lock byte itself is always writable.
    if (location != 2 && (!it->writable.at(location) || it->bytes.at(2) != Unlocked))
        return -1;
    it->bytes[location] = data;
    return data;
}

void SimDevice::resetMemoryBanks(int which)
{
    for (auto it = m_banks.begin(); it != m_banks.end(); ++it) {
        if (it.key() == 0 || (which != 0 && it.key() != which))
            continue;
        if (it->bytes.size() < 3 || it->bytes.at(2) != Unlocked)
            continue; // a locked bank keeps its content
        const Bank &factory = m_factoryBanks.value(it.key());
        for (int i = 3; i < it->bytes.size() && i < factory.bytes.size(); ++i)
            if (it->writable.at(i))
                it->bytes[i] = factory.bytes.at(i);
    }
}

void SimDevice::directArcPower(quint8 level)
{
    if (level == Mask)
        return; // MASK stops a running fade and keeps the level
    goToLevel(level);
}

void SimDevice::goToLevel(int level)
{
    // Fades are not modelled: the gear reaches its target at once.
    if (level == 0) {
        m_actual = 0;
        m_limitError = false;
        return;
    }
    const int clamped = qBound(m_min, level, m_max);
    m_limitError = clamped != level;
    m_actual = clamped;
    m_lastActive = clamped;
}

int SimDevice::dimSteps() const
{
    // UP and DOWN dim for 200 ms at the fade rate (506 / sqrt(2)^n steps/s).
    const double stepsPerSecond = 506.0 / std::pow(std::sqrt(2.0), m_fadeRate);
    return qMax(1, int(std::lround(stepsPerSecond * 0.2)));
}

void SimDevice::resetVariables()
{
    m_actual = 254;
    m_lastActive = 254;
    m_powerOn = 254;
    m_sysFail = 254;
    m_min = PhysicalMinLevel;
    m_max = 254;
    m_fadeTime = 0;
    m_fadeRate = 7;
    m_extFadeBase = 0;
    m_extFadeMultiplier = 0;
    m_curve = 0;
    m_fastFade = 0;
    m_limitError = false;
    m_powerCycleSeen = false;
}

bool SimDevice::resetState() const
{
    return m_powerOn == 254 && m_sysFail == 254 && m_min == PhysicalMinLevel && m_max == 254
           && m_fadeTime == 0 && m_fadeRate == 7 && m_extFadeBase == 0
           && m_extFadeMultiplier == 0 && m_curve == 0 && m_fastFade == 0;
}

int SimDevice::statusByteLocked() const
{
    int s = 0;
    if (m_gearFailure)
        s |= 0x01;
    if (m_lampFailure)
        s |= 0x02;
    if (m_actual > 0)
        s |= 0x04;
    if (m_limitError)
        s |= 0x08;
    // bit 4, fade running, stays clear: fades complete at once
    if (resetState())
        s |= 0x20;
    if (m_shortAddress == NoShortAddress)
        s |= 0x40;
    if (m_powerCycleSeen)
        s |= 0x80;
    return s;
}

void SimDevice::startApplication()
{
    m_updateMode = false;
    m_enterBlCount = 0;
    if (m_powerOn != Mask)
        goToLevel(m_powerOn);
    m_limitError = false;
    m_powerCycleSeen = true;
    m_dtr0 = m_dtr1 = m_dtr2 = 0;
    m_writeEnabled = false;
    m_enabledDeviceType = -1;
    // Every bank starts locked after power-up.
    for (auto it = m_banks.begin(); it != m_banks.end(); ++it)
        if (it.key() != 0 && it->bytes.size() > 2)
            it->bytes[2] = LockedAtPowerUp;
}

// ---- Memory bank content ---------------------------------------------------

void SimDevice::putBytes(int bank, int location, const QByteArray &bytes, bool writable)
{
    Bank &b = m_banks[bank];
    for (int i = 0; i < bytes.size(); ++i) {
        b.bytes[location + i] = static_cast<quint8>(bytes.at(i));
        b.writable[location + i] = writable;
    }
}

void SimDevice::putNumber(int bank, int location, quint64 value, int width, bool writable)
{
    QByteArray bytes(width, '\0');
    for (int i = width - 1; i >= 0; --i) {
        bytes[i] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    putBytes(bank, location, bytes, writable);
}

void SimDevice::putText(int bank, int location, const QByteArray &text, int width)
{
    // Luminaire texts sit right-aligned in their block behind zero bytes.
    QByteArray block(qMax(0, width - text.size()), '\0');
    block.append(text.left(width));
    putBytes(bank, location, block, true);
}

void SimDevice::buildBanks()
{
    if (m_family == Family::NoGear)
        return;
    const FamilyData fd = familyData(m_family);

    // Every bank: last accessible location at 0, then (above bank 0) the
    // indicator byte at 1 and the lock byte at 2, locked.
    const auto addBank = [this](int bank, int last) {
        Bank b;
        b.bytes = QVector<int>(last + 1, -1);
        b.writable = QVector<bool>(last + 1, false);
        b.bytes[0] = last;
        if (bank != 0) {
            b.bytes[1] = 0;
            b.bytes[2] = LockedAtPowerUp;
        }
        m_banks.insert(bank, b);
    };
    const bool w = true, ro = false;

    // Bank 0: identification of the control gear.
    addBank(0, 0x1A);
    putNumber(0, 2, 207, 1, ro); // last accessible memory bank
    putNumber(0, 3, fd.gtin, 6, ro);
    putNumber(0, 9, fd.firmwareMajor, 1, ro);
    putNumber(0, 10, fd.firmwareMinor, 1, ro);
    putNumber(0, 11, fd.identification, 8, ro);
    putNumber(0, 19, 1, 1, ro);    // hardware version 1.0
    putNumber(0, 20, 0, 1, ro);
    putNumber(0, 21, 8, 1, ro);    // IEC 62386-101 version 2.0
    putNumber(0, 22, 8, 1, ro);    // IEC 62386-102 version 2.0
    putNumber(0, 23, 0xFF, 1, ro); // no control device part
    putNumber(0, 24, 0, 1, ro);
    putNumber(0, 25, 1, 1, ro); // one logical control gear unit
    putNumber(0, 26, 0, 1, ro);

    // Bank 1: luminaire information, filled in by the luminaire maker.
    addBank(1, 119);
    putNumber(1, 3, fd.gtin + 1000000, 6, w);
    putNumber(1, 9, fd.identification + 5000000000ULL, 8, w);
    putNumber(1, 17, 3, 2, w);  // content format ID
    putNumber(1, 19, 24, 1, w); // year of manufacture
    putNumber(1, 20, 21, 1, w); // week of manufacture
    putNumber(1, 21, fd.inputPowerW, 2, w);
    putNumber(1, 23, 2, 2, w); // power at minimum dim level
    putNumber(1, 25, 220, 2, w);
    putNumber(1, 27, 240, 2, w);
    putNumber(1, 29, fd.lightOutputLm, 3, w);
    putNumber(1, 32, 80, 1, w);   // CRI
    putNumber(1, 33, 4000, 2, w); // CCT
    putNumber(1, 35, 1, 1, w);    // light distribution type
    putText(1, 36, "NEUTRAL WHITE", 24);
    putText(1, 60, fd.idString, 60);

    // Bank 2: product index, read-only.
    addBank(2, 4);
    putNumber(2, 3, fd.productIndex, 2, ro);

    // Bank 3: channel mask and output currents (mA), high byte first.
    addBank(3, 11);
    putNumber(3, 3, fd.channelMask, 1, w);
    putNumber(3, 4, 1050, 2, w);
    putNumber(3, 7, 1050, 2, w);
    putNumber(3, 10, 1050, 2, w);

    // Bank 4: over-temperature protection of the LED fixture (degrees C).
    addBank(4, 13);
    putNumber(4, 11, 105, 1, w); // trigger point
    putNumber(4, 13, 115, 1, w); // end point

    // Bank 5: constant lumen output profile and current times (s).
    addBank(5, 31);
    putNumber(5, 3, 0, 1, w); // disabled
    for (int k = 0; k < 8; ++k) {
        putNumber(5, 4 + k, quint64(k) * 10, 1, w);
        putNumber(5, 12 + k, 217 + k * 5 + (k == 7 ? 3 : 0), 1, w); // 85 % rising to 100 %
    }
    putNumber(5, 20, 4442400, 4, w); // 1234 h
    putNumber(5, 24, fd.blocks2 ? 4438800 : 0, 4, w);
    putNumber(5, 28, fd.blocks3 ? 4435200 : 0, 4, w);

    // Bank 6: smart timer dim, and the NTC type of the fixture's sensor.
    addBank(6, 63);
    putNumber(6, 3, 3, 1, w); // mode: disabled
    const int times[5] = {20, 50, 60, 120, 160}; // 02:00, 05:00, 06:00, 12:00, 16:00
    const int levels[5] = {255, 178, 128, 178, 255};
    for (int k = 0; k < 5; ++k) {
        putNumber(6, 4 + k, times[k], 1, w);
        putNumber(6, 10 + k, levels[k], 1, w);
        putNumber(6, 17 + k, 2, 1, w); // fade time (s)
    }
    putNumber(6, 16, 0, 1, w); // midnight shift
    putNumber(6, 63, 0, 1, w); // NTC 33 kOhm

    // Bank 8: address mode, and the request that hands over to the bootloader.
    addBank(8, 8);
    putNumber(8, 4, 0, 1, w);
    putNumber(8, 8, 0, 1, w);

    // Bank 201: integrated DALI bus power supply.
    addBank(201, 6);
    putNumber(201, 6, 0, 1, w);

    // Banks 202 and 203: energy reporting; version 1 of the bank at 3.
    addBank(202, 15);
    putNumber(202, 3, 1, 1, ro);
    putNumber(202, 4, 0, 1, ro); // active energy in Wh
    putNumber(202, 5, 123456, 6, ro);
    putNumber(202, 11, 0xFF, 1, ro); // active power in 0.1 W
    putNumber(202, 12, quint64(fd.inputPowerW) * 10 - 25, 4, ro);
    addBank(203, 15);
    putNumber(203, 3, 1, 1, ro);
    putNumber(203, 4, 0, 1, ro); // apparent energy in VAh
    putNumber(203, 5, 130210, 6, ro);
    putNumber(203, 11, 0xFF, 1, ro);
    putNumber(203, 12, quint64(fd.inputPowerW) * 10 + 30, 4, ro);

    // Bank 205: control gear diagnostics, read-only.
    addBank(205, 28);
    putNumber(205, 3, 1, 1, ro);
    putNumber(205, 4, 4443000, 4, ro); // operating time (s)
    putNumber(205, 8, 1234, 3, ro);    // start counter
    putNumber(205, 11, 2306, 2, ro);   // supply voltage, 0.1 V
    putNumber(205, 13, 50, 1, ro);     // Hz
    putNumber(205, 14, 96, 1, ro);     // power factor, 0.01
    for (int loc = 15; loc <= 26; ++loc)
        putNumber(205, loc, 0, 1, ro);
    putNumber(205, 18, 2, 1, ro);       // undervoltage events seen
    putNumber(205, 27, 60 + 45, 1, ro); // temperature, offset 60
    putNumber(205, 28, 100, 1, ro);     // output current percent

    // Bank 206: light source diagnostics; the resettable counters are writable.
    addBank(206, 32);
    putNumber(206, 3, 1, 1, ro);
    putNumber(206, 4, 1100, 3, w);
    putNumber(206, 7, 1234, 3, ro);
    putNumber(206, 10, 3960000, 4, w);
    putNumber(206, 14, 4442400, 4, ro);
    putNumber(206, 18, 1420, 2, ro); // 142.0 V
    putNumber(206, 20, 1050, 2, ro); // mA
    for (int loc = 22; loc <= 31; ++loc)
        putNumber(206, loc, 0, 1, ro);
    putNumber(206, 32, 55, 1, ro); // temperature (no offset)

    // Bank 207: luminaire maintenance, writable.
    addBank(207, 7);
    putNumber(207, 3, 1, 1, ro);
    putNumber(207, 4, 100, 1, w);     // rated median useful life
    putNumber(207, 5, 60 + 25, 1, w); // reference temperature, offset 60
    putNumber(207, 6, 50000, 2, w);   // rated median useful light source starts
}

// ---- Accessors -------------------------------------------------------------

Family SimDevice::family() const
{
    QMutexLocker lock(&m_mutex);
    return m_family;
}

QList<FrameRecord> SimDevice::frameLog() const
{
    QMutexLocker lock(&m_mutex);
    return m_log;
}

void SimDevice::clearFrameLog()
{
    QMutexLocker lock(&m_mutex);
    m_log.clear();
}

int SimDevice::memory(int bank, int location) const
{
    QMutexLocker lock(&m_mutex);
    return byteAt(bank, location);
}

int SimDevice::byteAt(int bank, int location) const
{
    const auto it = m_banks.constFind(bank);
    if (it == m_banks.constEnd() || location < 0 || location >= it->bytes.size())
        return -1;
    return it->bytes.at(location);
}

void SimDevice::setMemory(int bank, int location, int value)
{
    QMutexLocker lock(&m_mutex);
    if (location < 0 || location > 255)
        return;
    Bank &b = m_banks[bank];
    if (location >= b.bytes.size()) {
        b.bytes.resize(location + 1);
        b.writable.resize(location + 1);
    }
    b.bytes[location] = value < 0 ? -1 : (value & 0xFF);
}

Faults SimDevice::faults() const
{
    QMutexLocker lock(&m_mutex);
    return m_faults;
}

void SimDevice::setFaults(const Faults &f)
{
    QMutexLocker lock(&m_mutex);
    m_faults = f;
    m_repliesToLose = f.bootLoseReplies;
    m_framesUntilVanish = f.vanishAfterFrames;
    if (m_framesUntilVanish == 0) {
        m_vanished = true;
        m_replies.clear();
    }
}

bool SimDevice::updateMode() const
{
    QMutexLocker lock(&m_mutex);
    return m_updateMode;
}

void SimDevice::setUpdateMode(bool on)
{
    QMutexLocker lock(&m_mutex);
    if (m_family == Family::NoGear || on == m_updateMode)
        return;
    if (on)
        m_updateMode = true;
    else
        startApplication();
}

bool SimDevice::mainsPower() const
{
    QMutexLocker lock(&m_mutex);
    return m_mains;
}

void SimDevice::setMainsPower(bool on, qint64 nowMs)
{
    QMutexLocker lock(&m_mutex);
    if (on == m_mains)
        return;
    m_mains = on;
    if (!on) {
        // A power cycle ends whatever the bootloader was waiting for.
        m_updateMode = false;
        m_bootListenUntil = -1;
        m_blockExpected = 0;
        m_block.clear();
        m_hung = false;
        return;
    }
    startApplication();
    m_bootListenUntil = nowMs + BootListenMs;
}

int SimDevice::actualLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_actual;
}

void SimDevice::setActualLevel(int level)
{
    QMutexLocker lock(&m_mutex);
    m_actual = qBound(0, level, 254);
    if (m_actual > 0)
        m_lastActive = m_actual;
}

int SimDevice::powerOnLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_powerOn;
}

int SimDevice::systemFailureLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_sysFail;
}

int SimDevice::minLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_min;
}

int SimDevice::maxLevel() const
{
    QMutexLocker lock(&m_mutex);
    return m_max;
}

int SimDevice::fadeTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_fadeTime;
}

int SimDevice::fadeRate() const
{
    QMutexLocker lock(&m_mutex);
    return m_fadeRate;
}

int SimDevice::extendedFadeTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_extFadeMultiplier << 4 | m_extFadeBase;
}

int SimDevice::dimmingCurve() const
{
    QMutexLocker lock(&m_mutex);
    return m_curve;
}

int SimDevice::fastFadeTime() const
{
    QMutexLocker lock(&m_mutex);
    return m_fastFade;
}

int SimDevice::dtr0() const
{
    QMutexLocker lock(&m_mutex);
    return m_dtr0;
}

int SimDevice::dtr1() const
{
    QMutexLocker lock(&m_mutex);
    return m_dtr1;
}

int SimDevice::dtr2() const
{
    QMutexLocker lock(&m_mutex);
    return m_dtr2;
}

bool SimDevice::writeEnabled() const
{
    QMutexLocker lock(&m_mutex);
    return m_writeEnabled;
}

int SimDevice::statusByte() const
{
    QMutexLocker lock(&m_mutex);
    return statusByteLocked();
}

int SimDevice::shortAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_shortAddress;
}

void SimDevice::setShortAddress(int address)
{
    QMutexLocker lock(&m_mutex);
    m_shortAddress = (address >= 0 && address < 64) ? address : NoShortAddress;
}

void SimDevice::setLampFailure(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_lampFailure = on;
}

void SimDevice::setGearFailure(bool on)
{
    QMutexLocker lock(&m_mutex);
    m_gearFailure = on;
}

} // namespace sim
