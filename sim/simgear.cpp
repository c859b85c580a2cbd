/*
 * Models a DALI LED gear that takes one forward frame at a time and returns its answer byte, or -1
 * for silence. forwardFrame sorts frames into special commands, direct levels and addressed
 * commands; command() then splits the last by opcode range into level, configuration, query and
 * device type 6 commands. The DTRs, the enabled device type and the write access carry over from
 * frame to frame, so the order of frames matters. A memory write needs the bank in DTR1, the
 * location in DTR0 and ENABLE WRITE MEMORY before the data.
 */
#include "sim/simgear.h"

#include <cmath>

namespace sim {

namespace {

constexpr quint8 Yes = 0xFF; // DALI backward frame for YES
// As a level it means no change, for a direct level and for the power-on level. In SET SHORT
// ADDRESS it deletes the address.
constexpr int Mask = 255;
// Lies outside the addresses 0 to 63, so no addressed frame can match it.
constexpr int NoShortAddress = 255;
constexpr int Unlocked = 0x55; // lock byte value that opens a bank
// Bounds for a fast fade time that is switched on; 0 stands outside them and means off.
constexpr int MinFastFadeTime = 4;
constexpr int MaxFastFadeTime = 27;

// Address bytes.
constexpr quint8 BroadcastDapc = 0xFE;
// Bit 0 of an address byte tells the two kinds apart: set for a command, clear for a direct level.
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
    // Reset and QueryStatus also serve as range bounds in command(): opcodes below Reset are level
    // commands, those from Reset up to QueryStatus are configuration.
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
    // The opcode between this and the next, 0xC3, asks for the middle byte; query() handles it as
    // QueryRandomAddressH + 1.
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

// Configuration commands take effect only when received twice in a row.
bool isConfigCommand(quint8 opcode)
{
    // The range also takes in opcodes without an enumerator, such as those for groups and scenes.
    // Heard twice, they reach the default branch of configCommand and do nothing.
    return opcode >= Reset && opcode <= EnableWriteMemory;
}

bool isDt6ConfigCommand(quint8 opcode)
{
    return opcode >= ReferenceSystemPower && opcode <= SetFastFadeTime;
}

bool isSpecialCommand(quint8 address)
{
    // Must be tested before addressedToUs, which would turn these address bytes away as not meant
    // for this gear.
    return address >= 0xA0 && address <= 0xCB;
}

} // namespace

// m_factoryBanks is copied from m_banks, so m_banks has to be initialised first. resetMemoryBanks
// restores from this copy.
SimGear::SimGear(Family family, const Faults &faults)
    : m_faults(faults), m_banks(SimBanks::factoryContent(family)), m_factoryBanks(m_banks)
{
}

// `twice` is the caller's finding that the frame was repeated; no count is kept here. A frame for
// another address returns before it touches any state, so it ends neither an enabled device type
// nor the write access.
int SimGear::forwardFrame(quint8 address, quint8 data, bool twice)
{
    if (isSpecialCommand(address))
        return specialCommand(address, data);
    if (!addressedToUs(address))
        return -1;
    // With bit 0 clear the data byte is a level. For short address 5, 0x0A carries a level and
    // 0x0B a command.
    if ((address & 1) == 0) {
        m_var.enabledDeviceType = -1;
        m_var.writeEnabled = false;
        directArcPower(data);
        return -1;
    }
    return command(data, twice);
}

bool SimGear::addressedToUs(quint8 address) const
{
    if (address == BroadcastCommand || address == BroadcastDapc)
        return true;
    // Reaches a gear only as long as it has no short address.
    if (address == UnaddressedCommand || address == UnaddressedDapc)
        return m_var.shortAddress == NoShortAddress;
    // The address sits in bits 1 to 6: 0x0B >> 1 is 5. The result is at most 63, so a gear without
    // an address never matches.
    if (address < 0x80)
        return (address >> 1) == m_var.shortAddress;
    return false; // group addresses: the gear belongs to no group
}

// The DTR loads and the memory writes leave the write access open, so a host can change bank or
// location between writes. The other special commands close it.
int SimGear::specialCommand(quint8 opcode, quint8 data)
{
    // ENABLE DEVICE TYPE reaches only the command right after it.
    if (opcode != EnableDeviceType)
        m_var.enabledDeviceType = -1;
    switch (opcode) {
    case Dtr0:
        m_var.dtr0 = data;
        return -1;
    case Dtr1:
        m_var.dtr1 = data;
        return -1;
    case Dtr2:
        m_var.dtr2 = data;
        return -1;
    case WriteMemoryLocation:
        return writeMemory(data);
    case WriteMemoryLocationNoReply:
        // The write takes place and moves DTR0 as usual; only its answer is dropped.
        writeMemory(data);
        return -1;
    case EnableDeviceType:
        m_var.writeEnabled = false;
        m_var.enabledDeviceType = data;
        return -1;
    default:
        // TERMINATE and the addressing commands: no addressing is modelled.
        m_var.writeEnabled = false;
        return -1;
    }
}

int SimGear::command(quint8 opcode, bool twice)
{
    // Taken and cleared before anything else, so the enable is spent even on a command that is
    // then ignored.
    const int deviceType = m_var.enabledDeviceType;
    m_var.enabledDeviceType = -1;

    if (opcode >= 0xE0) {
        // Application extended commands mean something only for the device
        // type enabled just before them.
        if (deviceType != 6)
            return -1;
        return deviceType6Command(opcode, twice);
    }
    // This comes before the write access is cleared, so a configuration command heard once changes
    // nothing but the enabled device type.
    if (isConfigCommand(opcode) && !twice)
        return -1; // a configuration command heard once is ignored

    // Write access lasts only through the DTR loads, their queries and the
    // memory writes that follow ENABLE WRITE MEMORY.
    if (opcode != EnableWriteMemory && opcode != QueryContentDtr0 && opcode != QueryContentDtr1
        && opcode != QueryContentDtr2)
        m_var.writeEnabled = false;

    if (opcode < Reset) {
        levelCommand(opcode);
        return -1;
    }
    if (opcode < QueryStatus) {
        configCommand(opcode);
        return -1;
    }
    return query(opcode);
}

// The arc power commands; scenes are not modelled.
void SimGear::levelCommand(quint8 opcode)
{
    switch (opcode) {
    case Off:
        goToLevel(0);
        break;
    case Up:
        // UP does not light a lamp that is off. The target is capped before goToLevel sees it, so
        // running into the limit raises no limit error: from 250 with 9 steps and max 254 it asks
        // for 254.
        if (m_var.actual > 0)
            goToLevel(qMin(m_var.actual + dimSteps(), m_var.max));
        break;
    case Down:
        if (m_var.actual > 0)
            goToLevel(qMax(m_var.actual - dimSteps(), m_var.min));
        break;
    case StepUp:
        if (m_var.actual > 0 && m_var.actual < m_var.max)
            goToLevel(m_var.actual + 1);
        break;
    case StepDown:
        // Covers the lamp that is off too, since 0 is never above min.
        if (m_var.actual > m_var.min)
            goToLevel(m_var.actual - 1);
        break;
    case RecallMaxLevel:
        goToLevel(m_var.max);
        break;
    case RecallMinLevel:
        goToLevel(m_var.min);
        break;
    case StepDownAndOff:
        // At min the next step down is off; above it the level drops by one.
        if (m_var.actual > 0)
            goToLevel(m_var.actual <= m_var.min ? 0 : m_var.actual - 1);
        break;
    case OnAndStepUp:
        // Unlike STEP UP, this lights a lamp that is off, starting at min.
        if (m_var.actual == 0)
            goToLevel(m_var.min);
        else if (m_var.actual < m_var.max)
            goToLevel(m_var.actual + 1);
        break;
    case GoToLastActiveLevel:
        // Passes through goToLevel, so a level remembered from before the limits changed is
        // clamped to the present ones.
        goToLevel(m_var.lastActive);
        break;
    default:
        break;
    }
}

// The configuration commands and ENABLE WRITE MEMORY; groups and scenes are
// not modelled.
void SimGear::configCommand(quint8 opcode)
{
    // The commands that take an operand read it from DTR0, which the host has to load beforehand.
    switch (opcode) {
    case Reset:
        resetVariables();
        break;
    case StoreActualLevelInDtr0:
        m_var.dtr0 = m_var.actual;
        break;
    case SavePersistentVariables:
    case SetOperatingMode: // only the standard operating mode 0 exists
    case IdentifyDevice:
        break;
    case ResetMemoryBank:
        // 0 in DTR0 selects all the banks, any other value just that one.
        resetMemoryBanks(m_var.dtr0);
        break;
    case SetMaxLevel:
        // Keeps min <= max <= 254: with min at 100, a DTR0 of 50 gives 100 and one of 255 gives
        // 254.
        m_var.max = qBound(m_var.min, m_var.dtr0, 254);
        if (m_var.actual > m_var.max)
            m_var.actual = m_var.max;
        break;
    case SetMinLevel:
        // The lower bound is the physical minimum, the upper one the present max. A lit lamp below
        // the new min is lifted to it, while one that is off stays off.
        m_var.min = qBound(int(PhysicalMinLevel), m_var.dtr0, m_var.max);
        if (m_var.actual > 0 && m_var.actual < m_var.min)
            m_var.actual = m_var.min;
        break;
    case SetSystemFailureLevel:
        m_var.systemFailure = m_var.dtr0;
        break;
    case SetPowerOnLevel:
        m_var.powerOn = m_var.dtr0;
        break;
    case SetFadeTime:
        // Larger values are cut and not refused: 20 becomes 15. This keeps the value in the upper
        // four bits of the joint fade answer.
        m_var.fadeTime = qMin(m_var.dtr0, 15);
        break;
    case SetFadeRate:
        // The fade rate has no 0, so a DTR0 of 0 becomes 1.
        m_var.fadeRate = qBound(1, m_var.dtr0, 15);
        break;
    case SetExtendedFadeTime:
        // Multipliers above 4 (one minute) do not exist; such a value switches
        // the extended fade time off.
        if (m_var.dtr0 > 0x4F) {
            m_var.extFadeBase = 0;
            m_var.extFadeMultiplier = 0;
        } else {
            // The low four bits are the base, the bits above them the multiplier: 0x23 gives base
            // 3 and multiplier 2.
            m_var.extFadeBase = m_var.dtr0 & 0x0F;
            m_var.extFadeMultiplier = m_var.dtr0 >> 4;
        }
        break;
    case SetShortAddress:
        // An address has to come as 0AAAAAA1: 0x0B passes the bit test and gives 5. A value of
        // another form, such as 0x0A, leaves the old address in place.
        if (m_var.dtr0 == Mask)
            m_var.shortAddress = NoShortAddress;
        else if ((m_var.dtr0 & 0x81) == 0x01)
            m_var.shortAddress = m_var.dtr0 >> 1;
        break;
    case EnableWriteMemory:
        m_var.writeEnabled = true;
        break;
    default:
        break;
    }
}

int SimGear::query(quint8 opcode)
{
    // DALI has no frame for NO; the gear stays silent, which is -1 here.
    const auto yesIf = [](bool b) { return b ? int(Yes) : -1; };
    switch (opcode) {
    case QueryStatus:
        return statusByte();
    case QueryControlGearPresent:
        return Yes;
    case QueryLampFailure:
        return yesIf(m_var.lampFailure);
    case QueryLampPowerOn:
        return yesIf(m_var.actual > 0);
    case QueryLimitError:
        return yesIf(m_var.limitError);
    case QueryResetState:
        return yesIf(resetState());
    case QueryMissingShortAddress:
        return yesIf(m_var.shortAddress == NoShortAddress);
    case QueryVersionNumber:
        return 8; // IEC 62386-102 edition 2.0
    case QueryContentDtr0:
        return m_var.dtr0;
    case QueryDeviceType:
        return 6;
    case QueryPhysicalMinimum:
        return PhysicalMinLevel;
    case QueryPowerFailure:
        return yesIf(m_var.powerCycleSeen);
    case QueryContentDtr1:
        return m_var.dtr1;
    case QueryContentDtr2:
        return m_var.dtr2;
    case QueryOperatingMode:
        return 0;
    case QueryLightSourceType:
        return 6; // LED
    case QueryActualLevel:
        return m_var.actual;
    case QueryMaxLevel:
        return m_var.max;
    case QueryMinLevel:
        return m_var.min;
    case QueryPowerOnLevel:
        return m_var.powerOn;
    case QuerySystemFailureLevel:
        return m_var.systemFailure;
    case QueryFadeTimeFadeRate:
        // Fade time in the upper four bits, fade rate in the lower: after a reset 0 and 7 give
        // 0x07.
        return m_var.fadeTime << 4 | m_var.fadeRate;
    case QueryExtendedFadeTime:
        return m_var.extFadeMultiplier << 4 | m_var.extFadeBase;
    case QueryControlGearFailure:
        return yesIf(m_var.gearFailure);
    case QueryGroups0To7:
    case QueryGroups8To15:
        return 0;
    case QueryRandomAddressH:
    case QueryRandomAddressH + 1:
    case QueryRandomAddressL:
        return 0xFF; // no random address drawn
    case ReadMemoryLocation:
        // The one query that changes state, as it moves DTR0 on.
        return readMemory();
    default:
        // The reserved opcodes are not modelled.
        return -1;
    }
}

int SimGear::deviceType6Command(quint8 opcode, bool twice)
{
    // As in command(), a configuration command heard once returns before it can end the write
    // access.
    if (isDt6ConfigCommand(opcode) && !twice)
        return -1;
    m_var.writeEnabled = false;
    switch (opcode) {
    case SelectDimmingCurve:
        // Values above 1 name no curve and leave the present one.
        if (m_var.dtr0 <= 1)
            m_var.curve = m_var.dtr0;
        return -1;
    case SetFastFadeTime:
        // 0 switches the fast fade off. Other values are brought into 4 to 27: 1 becomes 4 and 30
        // becomes 27.
        if (m_var.dtr0 == 0)
            m_var.fastFade = 0;
        else
            m_var.fastFade = qBound(MinFastFadeTime, m_var.dtr0, MaxFastFadeTime);
        return -1;
    case QueryGearType:
        return 0x05; // integrated LED power supply, AC supply
    case QueryDimmingCurve:
        return m_var.curve;
    case QueryPossibleOperatingModes:
        return 0x06; // amplitude modulation, current-controlled output
    case QueryFeatures:
        return 0x62; // open circuit detection, thermal shutdown, thermal overload
    case QueryFailureStatus:
        // A lamp failure is shown as an open circuit, here and in the query below.
        return m_var.lampFailure ? 0x02 : 0x00;
    case QueryOpenCircuit:
        return m_var.lampFailure ? int(Yes) : -1;
    case QueryDt6OperatingMode:
        // The possible modes 0x06, with 0x10 added while the linear curve is active, so 0x16.
        return 0x06 | (m_var.curve == 1 ? 0x10 : 0x00);
    case QueryFastFadeTime:
        return m_var.fastFade;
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

int SimGear::readMemory()
{
    const auto it = m_banks.constFind(m_var.dtr1);
    if (it == m_banks.constEnd())
        return -1; // an absent bank leaves DTR0 alone
    const int location = m_var.dtr0;
    // DTR0 steps on after every access so a host can read a run of bytes
    // with one DTR0 load; it stops at 255.
    if (m_var.dtr0 < 255)
        ++m_var.dtr0;
    // DTR0 has already moved on when the silent location is met, so a host that repeats the read
    // without loading DTR0 again gets the next location.
    if (m_var.dtr1 == m_faults.silentReadBank && location == m_faults.silentReadLocation)
        return -1;
    // Silence comes both past the end of the bank and where the stored entry is -1, an
    // unimplemented location.
    return location < it->bytes.size() ? it->bytes.at(location) : -1;
}

int SimGear::writeMemory(quint8 data)
{
    // Without write access DTR0 stays where it is, as it does for an absent bank.
    if (!m_var.writeEnabled)
        return -1;
    const auto it = m_banks.find(m_var.dtr1);
    if (it == m_banks.end())
        return -1;
    const int bank = m_var.dtr1;
    const int location = m_var.dtr0;
    // The step comes before the checks below, so a refused write moves DTR0 too. To open a bank, a
    // host writes 0x55 to location 2, and its next byte then goes to location 3.
    if (m_var.dtr0 < 255)
        ++m_var.dtr0;

    // A wrong write answers but stores nothing. It is tested ahead of the lock and the read-only
    // rules, so it shows on a locked bank as well.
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

void SimGear::resetMemoryBanks(int which)
{
    for (auto it = m_banks.begin(); it != m_banks.end(); ++it) {
        // Bank 0 is never reset, not even when all the banks are selected.
        if (it.key() == 0 || (which != 0 && it.key() != which))
            continue;
        if (it->bytes.size() < 3 || it->bytes.at(2) != Unlocked)
            continue; // a locked bank keeps its content
        // A bank that only setMemory created has no factory content; value() then returns a
        // default-built bank.
        const MemoryBank &factory = m_factoryBanks.value(it.key());
        // Starts behind the lock byte at location 2, so a bank that was open stays open. Both
        // sizes bound the loop because setMemory can make a bank longer than its factory copy.
        for (int i = 3; i < it->bytes.size() && i < factory.bytes.size(); ++i)
            if (it->writable.at(i))
                it->bytes[i] = factory.bytes.at(i);
    }
}

void SimGear::directArcPower(quint8 level)
{
    if (level == Mask)
        return; // MASK stops a running fade and keeps the level
    goToLevel(level);
}

// Sets the actual level for the level commands, direct levels and power-up. 0 skips the limits and
// is no limit error; lastActive keeps its value then, so GO TO LAST ACTIVE LEVEL can return to it.
void SimGear::goToLevel(int level)
{
    // Fades are not modelled: the gear reaches its target at once.
    if (level == 0) {
        m_var.actual = 0;
        m_var.limitError = false;
        return;
    }
    // With max at 200, a request for 254 ends at 200 and sets the limit error. A later request
    // within the limits clears it.
    const int clamped = qBound(m_var.min, level, m_var.max);
    m_var.limitError = clamped != level;
    m_var.actual = clamped;
    m_var.lastActive = clamped;
}

// At fade rate 7 that is 506 / 11.3, about 44.7 steps a second, so 9 steps in 200 ms. Rate 1 gives
// 72 steps and rate 15 a single one.
int SimGear::dimSteps() const
{
    // UP and DOWN dim for 200 ms at the fade rate (506 / sqrt(2)^n steps/s).
    const double stepsPerSecond = 506.0 / std::pow(std::sqrt(2.0), m_var.fadeRate);
    return qMax(1, int(std::lround(stepsPerSecond * 0.2)));
}

// Leaves the short address, the DTRs, the failure flags and the memory banks as they are. A
// setting added here belongs in resetState() too, or the reset state would be reported wrongly.
void SimGear::resetVariables()
{
    m_var.actual = 254;
    m_var.lastActive = 254;
    m_var.powerOn = 254;
    m_var.systemFailure = 254;
    m_var.min = PhysicalMinLevel;
    m_var.max = 254;
    m_var.fadeTime = 0;
    m_var.fadeRate = 7;
    m_var.extFadeBase = 0;
    m_var.extFadeMultiplier = 0;
    m_var.curve = 0;
    m_var.fastFade = 0;
    m_var.limitError = false;
    m_var.powerCycleSeen = false;
}

// Compares the stored settings with the values from resetVariables(). The actual level is left
// out, so dimming the lamp does not end the reset state.
bool SimGear::resetState() const
{
    return m_var.powerOn == 254 && m_var.systemFailure == 254 && m_var.min == PhysicalMinLevel
           && m_var.max == 254 && m_var.fadeTime == 0 && m_var.fadeRate == 7
           && m_var.extFadeBase == 0 && m_var.extFadeMultiplier == 0 && m_var.curve == 0
           && m_var.fastFade == 0;
}

// Each flag has its own bit. A lit gear in reset state without a short address, and with no
// failure, limit error or power cycle, gives 0x04 + 0x20 + 0x40 = 0x64.
int SimGear::statusByte() const
{
    int s = 0;
    if (m_var.gearFailure)
        s |= 0x01;
    if (m_var.lampFailure)
        s |= 0x02;
    if (m_var.actual > 0)
        s |= 0x04;
    if (m_var.limitError)
        s |= 0x08;
    // bit 4, fade running, stays clear: fades complete at once
    if (resetState())
        s |= 0x20;
    if (m_var.shortAddress == NoShortAddress)
        s |= 0x40;
    if (m_var.powerCycleSeen)
        s |= 0x80;
    return s;
}

void SimGear::powerUp()
{
    // With MASK as the power-on level the gear keeps the level it had before. goToLevel may raise
    // the limit error, so the flag is cleared after this call.
    if (m_var.powerOn != Mask)
        goToLevel(m_var.powerOn);
    m_var.limitError = false;
    m_var.powerCycleSeen = true;
    m_var.dtr0 = m_var.dtr1 = m_var.dtr2 = 0;
    m_var.writeEnabled = false;
    m_var.enabledDeviceType = -1;
    // Every bank starts locked after power-up.
    for (auto it = m_banks.begin(); it != m_banks.end(); ++it)
        if (it.key() != 0 && it->bytes.size() > 2)
            it->bytes[2] = SimBanks::LockedAtPowerUp;
}

int SimGear::extendedFadeTime() const
{
    return m_var.extFadeMultiplier << 4 | m_var.extFadeBase;
}

// Reads without side effects: DTR0 stays and the silent-read fault does not apply.
int SimGear::memory(int bank, int location) const
{
    const auto it = m_banks.constFind(bank);
    if (it == m_banks.constEnd() || location < 0 || location >= it->bytes.size())
        return -1;
    return it->bytes.at(location);
}

void SimGear::setMemory(int bank, int location, int value)
{
    if (location < 0 || location > 255)
        return;
    // operator[] creates the bank if it does not exist yet.
    MemoryBank &b = m_banks[bank];
    if (location >= b.bytes.size()) {
        // Both lists grow together, because writeMemory checks a location against `bytes` alone
        // and then indexes `writable` with it.
        b.bytes.resize(location + 1);
        b.writable.resize(location + 1);
    }
    // Negative values are stored as -1, others are cut to a byte: 0x1FF becomes 0xFF.
    b.bytes[location] = value < 0 ? -1 : (value & 0xFF);
}

// Goes past min and max and leaves the limit error alone; only 0 to 254 is enforced, so 255
// becomes 254.
void SimGear::setActualLevel(int level)
{
    m_var.actual = qBound(0, level, 254);
    if (m_var.actual > 0)
        m_var.lastActive = m_var.actual;
}

void SimGear::setShortAddress(int address)
{
    // A value outside 0 to 63 removes the address, so 64 and -1 both leave the gear unaddressed.
    m_var.shortAddress = (address >= 0 && address < 64) ? address : NoShortAddress;
}

void SimGear::setLampFailure(bool on)
{
    // Changes only what the queries and the status byte report; the lamp keeps its level.
    m_var.lampFailure = on;
}

void SimGear::setGearFailure(bool on)
{
    m_var.gearFailure = on;
}

} // namespace sim
