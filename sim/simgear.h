#pragma once
// The simulated LED control gear: its variables, commands and memory banks.

#include "sim/simbanks.h"
#include "sim/simtypes.h"

namespace sim {

// One control gear after IEC 62386-102 and device type 6 (-207): its
// variables, the send-twice rule and the memory banks with their access rules.
class SimGear
{
public:
    static constexpr int PhysicalMinLevel = 1;

    // The gear's variables (IEC 62386-102 and the device type 6 additions).
    struct Variables
    {
        int actual = 254;
        int lastActive = 254;
        int powerOn = 254;
        int systemFailure = 254;
        int min = PhysicalMinLevel;
        int max = 254;
        int fadeTime = 0;
        int fadeRate = 7;
        int extFadeBase = 0;
        int extFadeMultiplier = 0;
        int curve = 0; // 0 logarithmic, 1 linear
        int fastFade = 0;
        int shortAddress = 255; // 255: none
        int dtr0 = 0, dtr1 = 0, dtr2 = 0;
        bool writeEnabled = false;
        int enabledDeviceType = -1;
        bool limitError = false;
        bool powerCycleSeen = true;
        bool lampFailure = false;
        bool gearFailure = false;
    };

    // The wrong-write fault is read from `faults` at each memory write.
    SimGear(Family family, const Faults &faults);

    // One forward frame on the bus; `twice` when it came as the second copy of
    // a send-twice pair. Returns the backward frame, or -1 for none.
    int forwardFrame(quint8 address, quint8 data, bool twice);
    // The application starts after power-up or after the bootloader.
    void powerUp();

    const Variables &variables() const { return m_var; }
    int statusByte() const; // the answer to QUERY STATUS
    int extendedFadeTime() const; // multiplier << 4 | base, as QUERY EXTENDED FADE TIME

    // -1: location (or bank) not implemented.
    int memory(int bank, int location) const;
    // Back doors; they ignore locks and write rules and apply no limits.
    void setMemory(int bank, int location, int value);
    void setActualLevel(int level);
    void setShortAddress(int address);
    void setLampFailure(bool on);
    void setGearFailure(bool on);

private:
    bool addressedToUs(quint8 address) const;
    int specialCommand(quint8 opcode, quint8 data);
    int command(quint8 opcode, bool twice);
    void levelCommand(quint8 opcode);
    void configCommand(quint8 opcode);
    int query(quint8 opcode);
    int deviceType6Command(quint8 opcode, bool twice);
    int readMemory();
    int writeMemory(quint8 data);
    void resetMemoryBanks(int which);
    void directArcPower(quint8 level);
    void goToLevel(int level);
    void resetVariables();
    bool resetState() const;
    int dimSteps() const;

    const Faults &m_faults;
    Variables m_var;
    MemoryBanks m_banks;
    const MemoryBanks m_factoryBanks; // for RESET MEMORY BANK
};

} // namespace sim
