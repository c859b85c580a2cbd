#pragma once
// The DALI commands the program knows, each declared once: its opcode, its
// IEC 62386-102/207 name, its addressing, whether DALI wants it twice within
// 100 ms, whether the gear answers it, and the device type it belongs to.
// Frames are built from these rows (link/toolframes.h), the link runs a
// command from its row (link/dalirun.h) and the log decoder names frames by
// them (link/framedecoder.cpp).

#include <QtGlobal>

#include <cstddef>

namespace DaliCommands {

enum class Addressing : quint8 {
    // The address byte selects the gear (short address, group, broadcast),
    // the second byte is the opcode.
    Gear,
    // Special command: the address byte is the opcode, the second byte its
    // parameter.
    Special,
};

// How a special command's parameter is shown.
enum class Parameter : quint8 {
    None,   // "TERMINATE"
    Assign, // "DTR0 = 4"
    Number, // "ENABLE DEVICE TYPE 6"
    Byte,   // "INITIALISE 0xFF (255)"
};

struct Command
{
    quint8 opcode;
    // Commands with a number in their name (GO TO SCENE 0..15) take `count`
    // opcodes from `opcode` on; the number is the offset.
    quint8 count;
    const char *name;
    Addressing addressing;
    bool sendTwice;
    bool answer;
    quint8 deviceType; // 0: every gear (IEC 62386-102); 6: LED gear (-207)
    Parameter parameter;

    // A row of the table names what sets it apart after its opcode and name:
    // gear(0x40, "SET SCENE").twice().numbered(16).

    // DALI wants it twice within 100 ms.
    constexpr Command twice() const
    {
        Command c = *this;
        c.sendTwice = true;
        return c;
    }
    // The gear answers it.
    constexpr Command answered() const
    {
        Command c = *this;
        c.answer = true;
        return c;
    }
    // One opcode for each number from 0 to count - 1 (GO TO SCENE 0..15).
    constexpr Command numbered(quint8 opcodes) const
    {
        Command c = *this;
        c.count = opcodes;
        return c;
    }
    // How a special command's parameter is shown.
    constexpr Command shows(Parameter how) const
    {
        Command c = *this;
        c.parameter = how;
        return c;
    }
};

// The device type of LED gear, the only gear this tool serves.
constexpr quint8 LedDeviceType = 6;

namespace Detail {
// A command sent once, that nothing answers, with one opcode.
constexpr Command plain(quint8 op, const char *name, Addressing addressing, quint8 deviceType)
{
    Command c{};
    c.opcode = op;
    c.count = 1;
    c.name = name;
    c.addressing = addressing;
    c.deviceType = deviceType;
    c.parameter = Parameter::None;
    return c;
}
// A command of every gear (IEC 62386-102).
constexpr Command gear(quint8 op, const char *name)
{
    return plain(op, name, Addressing::Gear, 0);
}
// An application extended command of LED gear (IEC 62386-207).
constexpr Command led(quint8 op, const char *name)
{
    return plain(op, name, Addressing::Gear, LedDeviceType);
}
// A special command: the address byte is its opcode.
constexpr Command special(quint8 op, const char *name)
{
    return plain(op, name, Addressing::Special, 0);
}
} // namespace Detail

// clang-format off
inline constexpr Command Table[] = {
    Detail::gear(0x00, "OFF"),
    Detail::gear(0x01, "UP"),
    Detail::gear(0x02, "DOWN"),
    Detail::gear(0x03, "STEP UP"),
    Detail::gear(0x04, "STEP DOWN"),
    Detail::gear(0x05, "RECALL MAX LEVEL"),
    Detail::gear(0x06, "RECALL MIN LEVEL"),
    Detail::gear(0x07, "STEP DOWN AND OFF"),
    Detail::gear(0x08, "ON AND STEP UP"),
    Detail::gear(0x09, "ENABLE DAPC SEQUENCE"),
    Detail::gear(0x0A, "GO TO LAST ACTIVE LEVEL"),
    Detail::gear(0x0B, "CONTINUOUS UP"),
    Detail::gear(0x0C, "CONTINUOUS DOWN"),
    Detail::gear(0x10, "GO TO SCENE").numbered(16),
    Detail::gear(0x20, "RESET").twice(),
    Detail::gear(0x21, "STORE ACTUAL LEVEL IN DTR0").twice(),
    Detail::gear(0x22, "SAVE PERSISTENT VARIABLES").twice(),
    Detail::gear(0x23, "SET OPERATING MODE (DTR0)").twice(),
    Detail::gear(0x24, "RESET MEMORY BANK (DTR0)").twice(),
    Detail::gear(0x25, "IDENTIFY DEVICE").twice(),
    Detail::gear(0x2A, "SET MAX LEVEL (DTR0)").twice(),
    Detail::gear(0x2B, "SET MIN LEVEL (DTR0)").twice(),
    Detail::gear(0x2C, "SET SYSTEM FAILURE LEVEL (DTR0)").twice(),
    Detail::gear(0x2D, "SET POWER ON LEVEL (DTR0)").twice(),
    Detail::gear(0x2E, "SET FADE TIME (DTR0)").twice(),
    Detail::gear(0x2F, "SET FADE RATE (DTR0)").twice(),
    Detail::gear(0x30, "SET EXTENDED FADE TIME (DTR0)").twice(),
    Detail::gear(0x40, "SET SCENE").twice().numbered(16),
    Detail::gear(0x50, "REMOVE FROM SCENE").twice().numbered(16),
    Detail::gear(0x60, "ADD TO GROUP").twice().numbered(16),
    Detail::gear(0x70, "REMOVE FROM GROUP").twice().numbered(16),
    Detail::gear(0x80, "SET SHORT ADDRESS (DTR0)").twice(),
    Detail::gear(0x81, "ENABLE WRITE MEMORY").twice(),
    Detail::gear(0x90, "QUERY STATUS").answered(),
    Detail::gear(0x91, "QUERY CONTROL GEAR PRESENT").answered(),
    Detail::gear(0x92, "QUERY LAMP FAILURE").answered(),
    Detail::gear(0x93, "QUERY LAMP POWER ON").answered(),
    Detail::gear(0x94, "QUERY LIMIT ERROR").answered(),
    Detail::gear(0x95, "QUERY RESET STATE").answered(),
    Detail::gear(0x96, "QUERY MISSING SHORT ADDRESS").answered(),
    Detail::gear(0x97, "QUERY VERSION NUMBER").answered(),
    Detail::gear(0x98, "QUERY CONTENT DTR0").answered(),
    Detail::gear(0x99, "QUERY DEVICE TYPE").answered(),
    Detail::gear(0x9A, "QUERY PHYSICAL MINIMUM").answered(),
    Detail::gear(0x9B, "QUERY POWER FAILURE").answered(),
    Detail::gear(0x9C, "QUERY CONTENT DTR1").answered(),
    Detail::gear(0x9D, "QUERY CONTENT DTR2").answered(),
    Detail::gear(0x9E, "QUERY OPERATING MODE").answered(),
    Detail::gear(0x9F, "QUERY LIGHT SOURCE TYPE").answered(),
    Detail::gear(0xA0, "QUERY ACTUAL LEVEL").answered(),
    Detail::gear(0xA1, "QUERY MAX LEVEL").answered(),
    Detail::gear(0xA2, "QUERY MIN LEVEL").answered(),
    Detail::gear(0xA3, "QUERY POWER ON LEVEL").answered(),
    Detail::gear(0xA4, "QUERY SYSTEM FAILURE LEVEL").answered(),
    Detail::gear(0xA5, "QUERY FADE TIME/FADE RATE").answered(),
    Detail::gear(0xA6, "QUERY MANUFACTURER SPECIFIC MODE").answered(),
    Detail::gear(0xA7, "QUERY NEXT DEVICE TYPE").answered(),
    Detail::gear(0xA8, "QUERY EXTENDED FADE TIME").answered(),
    Detail::gear(0xAA, "QUERY CONTROL GEAR FAILURE").answered(),
    Detail::gear(0xB0, "QUERY SCENE LEVEL").answered().numbered(16),
    Detail::gear(0xC0, "QUERY GROUPS 0-7").answered(),
    Detail::gear(0xC1, "QUERY GROUPS 8-15").answered(),
    Detail::gear(0xC2, "QUERY RANDOM ADDRESS (H)").answered(),
    Detail::gear(0xC3, "QUERY RANDOM ADDRESS (M)").answered(),
    Detail::gear(0xC4, "QUERY RANDOM ADDRESS (L)").answered(),
    Detail::gear(0xC5, "READ MEMORY LOCATION").answered(),
    Detail::led(0xE0, "REFERENCE SYSTEM POWER").twice(),
    Detail::led(0xE1, "ENABLE CURRENT PROTECTOR").twice(),
    Detail::led(0xE2, "DISABLE CURRENT PROTECTOR").twice(),
    Detail::led(0xE3, "SELECT DIMMING CURVE (DTR0)").twice(),
    Detail::led(0xE4, "STORE DTR AS FAST FADE TIME").twice(),
    Detail::led(0xED, "QUERY GEAR TYPE").answered(),
    Detail::led(0xEE, "QUERY DIMMING CURVE").answered(),
    Detail::led(0xEF, "QUERY POSSIBLE OPERATING MODES").answered(),
    Detail::led(0xF0, "QUERY FEATURES").answered(),
    Detail::led(0xF1, "QUERY FAILURE STATUS").answered(),
    Detail::led(0xF2, "QUERY SHORT CIRCUIT").answered(),
    Detail::led(0xF3, "QUERY OPEN CIRCUIT").answered(),
    Detail::led(0xF4, "QUERY LOAD DECREASE").answered(),
    Detail::led(0xF5, "QUERY LOAD INCREASE").answered(),
    Detail::led(0xF6, "QUERY CURRENT PROTECTOR ACTIVE").answered(),
    Detail::led(0xF7, "QUERY THERMAL SHUTDOWN").answered(),
    Detail::led(0xF8, "QUERY THERMAL OVERLOAD").answered(),
    Detail::led(0xF9, "QUERY REFERENCE RUNNING").answered(),
    Detail::led(0xFA, "QUERY REFERENCE MEASUREMENT FAILED").answered(),
    Detail::led(0xFB, "QUERY CURRENT PROTECTOR ENABLED").answered(),
    Detail::led(0xFC, "QUERY OPERATING MODE (DT6)").answered(),
    Detail::led(0xFD, "QUERY FAST FADE TIME").answered(),
    Detail::led(0xFE, "QUERY MIN FAST FADE TIME").answered(),
    Detail::led(0xFF, "QUERY EXTENDED VERSION NUMBER").answered(),

    Detail::special(0xA1, "TERMINATE"),
    Detail::special(0xA3, "DTR0").shows(Parameter::Assign),
    Detail::special(0xA5, "INITIALISE").shows(Parameter::Byte).twice(),
    Detail::special(0xA7, "RANDOMISE").twice(),
    Detail::special(0xA9, "COMPARE").answered(),
    Detail::special(0xAB, "WITHDRAW"),
    Detail::special(0xAD, "PING"),
    Detail::special(0xB1, "SEARCHADDRH").shows(Parameter::Byte),
    Detail::special(0xB3, "SEARCHADDRM").shows(Parameter::Byte),
    Detail::special(0xB5, "SEARCHADDRL").shows(Parameter::Byte),
    Detail::special(0xB7, "PROGRAM SHORT ADDRESS").shows(Parameter::Byte),
    Detail::special(0xB9, "VERIFY SHORT ADDRESS").shows(Parameter::Byte).answered(),
    Detail::special(0xBB, "QUERY SHORT ADDRESS").answered(),
    Detail::special(0xC1, "ENABLE DEVICE TYPE").shows(Parameter::Number),
    Detail::special(0xC3, "DTR1").shows(Parameter::Assign),
    Detail::special(0xC5, "DTR2").shows(Parameter::Assign),
    Detail::special(0xC7, "WRITE MEMORY LOCATION").shows(Parameter::Byte).answered(),
    Detail::special(0xC9, "WRITE MEMORY LOCATION - NO REPLY").shows(Parameter::Byte),
};
// clang-format on

constexpr std::size_t TableSize = sizeof(Table) / sizeof(Table[0]);

// The row of a command, nullptr when the table has none.
constexpr const Command *find(Addressing addressing, quint8 opcode)
{
    for (const Command &c : Table) {
        if (c.addressing == addressing && opcode >= c.opcode && opcode - c.opcode < c.count)
            return &c;
    }
    return nullptr;
}

namespace Detail {
constexpr bool sameName(const char *a, const char *b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
// Not constexpr: naming a command the table lacks stops the build.
inline std::size_t noSuchCommand() { return TableSize; }

constexpr bool namesUnique()
{
    for (std::size_t i = 0; i < TableSize; ++i)
        for (std::size_t j = i + 1; j < TableSize; ++j)
            if (sameName(Table[i].name, Table[j].name))
                return false;
    return true;
}
} // namespace Detail

// A name picks one row, whatever its addressing.
static_assert(Detail::namesUnique(), "two rows of the DALI command table share a name");

// The row of the command the table names `name`. Used where a constant is
// required (a template argument, a constexpr variable), a name the table
// lacks stops the build.
constexpr std::size_t rowOf(const char *name)
{
    for (std::size_t i = 0; i < TableSize; ++i) {
        if (Detail::sameName(Table[i].name, name))
            return i;
    }
    return Detail::noSuchCommand();
}

// The row `Row` of the table, with Row from rowOf(): at<rowOf("OFF")>().
template <std::size_t Row>
constexpr const Command &at()
{
    static_assert(Row < TableSize, "no such row of the DALI command table");
    return Table[Row];
}

} // namespace DaliCommands
