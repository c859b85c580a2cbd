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
};

namespace Detail {
constexpr Command gear(quint8 op, const char *name, bool twice = false, bool answer = false,
                       quint8 count = 1)
{
    return {op, count, name, Addressing::Gear, twice, answer, 0, Parameter::None};
}
constexpr Command led(quint8 op, const char *name, bool twice = false, bool answer = false)
{
    return {op, 1, name, Addressing::Gear, twice, answer, 6, Parameter::None};
}
constexpr Command special(quint8 op, const char *name, Parameter parameter, bool twice = false,
                          bool answer = false)
{
    return {op, 1, name, Addressing::Special, twice, answer, 0, parameter};
}
constexpr bool Twice = true;
constexpr bool Answer = true;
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
    Detail::gear(0x10, "GO TO SCENE", false, false, 16),
    Detail::gear(0x20, "RESET", Detail::Twice),
    Detail::gear(0x21, "STORE ACTUAL LEVEL IN DTR0", Detail::Twice),
    Detail::gear(0x22, "SAVE PERSISTENT VARIABLES", Detail::Twice),
    Detail::gear(0x23, "SET OPERATING MODE (DTR0)", Detail::Twice),
    Detail::gear(0x24, "RESET MEMORY BANK (DTR0)", Detail::Twice),
    Detail::gear(0x25, "IDENTIFY DEVICE", Detail::Twice),
    Detail::gear(0x2A, "SET MAX LEVEL (DTR0)", Detail::Twice),
    Detail::gear(0x2B, "SET MIN LEVEL (DTR0)", Detail::Twice),
    Detail::gear(0x2C, "SET SYSTEM FAILURE LEVEL (DTR0)", Detail::Twice),
    Detail::gear(0x2D, "SET POWER ON LEVEL (DTR0)", Detail::Twice),
    Detail::gear(0x2E, "SET FADE TIME (DTR0)", Detail::Twice),
    Detail::gear(0x2F, "SET FADE RATE (DTR0)", Detail::Twice),
    Detail::gear(0x30, "SET EXTENDED FADE TIME (DTR0)", Detail::Twice),
    Detail::gear(0x40, "SET SCENE", Detail::Twice, false, 16),
    Detail::gear(0x50, "REMOVE FROM SCENE", Detail::Twice, false, 16),
    Detail::gear(0x60, "ADD TO GROUP", Detail::Twice, false, 16),
    Detail::gear(0x70, "REMOVE FROM GROUP", Detail::Twice, false, 16),
    Detail::gear(0x80, "SET SHORT ADDRESS (DTR0)", Detail::Twice),
    Detail::gear(0x81, "ENABLE WRITE MEMORY", Detail::Twice),
    Detail::gear(0x90, "QUERY STATUS", false, Detail::Answer),
    Detail::gear(0x91, "QUERY CONTROL GEAR PRESENT", false, Detail::Answer),
    Detail::gear(0x92, "QUERY LAMP FAILURE", false, Detail::Answer),
    Detail::gear(0x93, "QUERY LAMP POWER ON", false, Detail::Answer),
    Detail::gear(0x94, "QUERY LIMIT ERROR", false, Detail::Answer),
    Detail::gear(0x95, "QUERY RESET STATE", false, Detail::Answer),
    Detail::gear(0x96, "QUERY MISSING SHORT ADDRESS", false, Detail::Answer),
    Detail::gear(0x97, "QUERY VERSION NUMBER", false, Detail::Answer),
    Detail::gear(0x98, "QUERY CONTENT DTR0", false, Detail::Answer),
    Detail::gear(0x99, "QUERY DEVICE TYPE", false, Detail::Answer),
    Detail::gear(0x9A, "QUERY PHYSICAL MINIMUM", false, Detail::Answer),
    Detail::gear(0x9B, "QUERY POWER FAILURE", false, Detail::Answer),
    Detail::gear(0x9C, "QUERY CONTENT DTR1", false, Detail::Answer),
    Detail::gear(0x9D, "QUERY CONTENT DTR2", false, Detail::Answer),
    Detail::gear(0x9E, "QUERY OPERATING MODE", false, Detail::Answer),
    Detail::gear(0x9F, "QUERY LIGHT SOURCE TYPE", false, Detail::Answer),
    Detail::gear(0xA0, "QUERY ACTUAL LEVEL", false, Detail::Answer),
    Detail::gear(0xA1, "QUERY MAX LEVEL", false, Detail::Answer),
    Detail::gear(0xA2, "QUERY MIN LEVEL", false, Detail::Answer),
    Detail::gear(0xA3, "QUERY POWER ON LEVEL", false, Detail::Answer),
    Detail::gear(0xA4, "QUERY SYSTEM FAILURE LEVEL", false, Detail::Answer),
    Detail::gear(0xA5, "QUERY FADE TIME/FADE RATE", false, Detail::Answer),
    Detail::gear(0xA6, "QUERY MANUFACTURER SPECIFIC MODE", false, Detail::Answer),
    Detail::gear(0xA7, "QUERY NEXT DEVICE TYPE", false, Detail::Answer),
    Detail::gear(0xA8, "QUERY EXTENDED FADE TIME", false, Detail::Answer),
    Detail::gear(0xAA, "QUERY CONTROL GEAR FAILURE", false, Detail::Answer),
    Detail::gear(0xB0, "QUERY SCENE LEVEL", false, Detail::Answer, 16),
    Detail::gear(0xC0, "QUERY GROUPS 0-7", false, Detail::Answer),
    Detail::gear(0xC1, "QUERY GROUPS 8-15", false, Detail::Answer),
    Detail::gear(0xC2, "QUERY RANDOM ADDRESS (H)", false, Detail::Answer),
    Detail::gear(0xC3, "QUERY RANDOM ADDRESS (M)", false, Detail::Answer),
    Detail::gear(0xC4, "QUERY RANDOM ADDRESS (L)", false, Detail::Answer),
    Detail::gear(0xC5, "READ MEMORY LOCATION", false, Detail::Answer),
    Detail::led(0xE0, "REFERENCE SYSTEM POWER", Detail::Twice),
    Detail::led(0xE1, "ENABLE CURRENT PROTECTOR", Detail::Twice),
    Detail::led(0xE2, "DISABLE CURRENT PROTECTOR", Detail::Twice),
    Detail::led(0xE3, "SELECT DIMMING CURVE (DTR0)", Detail::Twice),
    Detail::led(0xE4, "STORE DTR AS FAST FADE TIME", Detail::Twice),
    Detail::led(0xED, "QUERY GEAR TYPE", false, Detail::Answer),
    Detail::led(0xEE, "QUERY DIMMING CURVE", false, Detail::Answer),
    Detail::led(0xEF, "QUERY POSSIBLE OPERATING MODES", false, Detail::Answer),
    Detail::led(0xF0, "QUERY FEATURES", false, Detail::Answer),
    Detail::led(0xF1, "QUERY FAILURE STATUS", false, Detail::Answer),
    Detail::led(0xF2, "QUERY SHORT CIRCUIT", false, Detail::Answer),
    Detail::led(0xF3, "QUERY OPEN CIRCUIT", false, Detail::Answer),
    Detail::led(0xF4, "QUERY LOAD DECREASE", false, Detail::Answer),
    Detail::led(0xF5, "QUERY LOAD INCREASE", false, Detail::Answer),
    Detail::led(0xF6, "QUERY CURRENT PROTECTOR ACTIVE", false, Detail::Answer),
    Detail::led(0xF7, "QUERY THERMAL SHUTDOWN", false, Detail::Answer),
    Detail::led(0xF8, "QUERY THERMAL OVERLOAD", false, Detail::Answer),
    Detail::led(0xF9, "QUERY REFERENCE RUNNING", false, Detail::Answer),
    Detail::led(0xFA, "QUERY REFERENCE MEASUREMENT FAILED", false, Detail::Answer),
    Detail::led(0xFB, "QUERY CURRENT PROTECTOR ENABLED", false, Detail::Answer),
    Detail::led(0xFC, "QUERY OPERATING MODE (DT6)", false, Detail::Answer),
    Detail::led(0xFD, "QUERY FAST FADE TIME", false, Detail::Answer),
    Detail::led(0xFE, "QUERY MIN FAST FADE TIME", false, Detail::Answer),
    Detail::led(0xFF, "QUERY EXTENDED VERSION NUMBER", false, Detail::Answer),

    Detail::special(0xA1, "TERMINATE", Parameter::None),
    Detail::special(0xA3, "DTR0", Parameter::Assign),
    Detail::special(0xA5, "INITIALISE", Parameter::Byte, Detail::Twice),
    Detail::special(0xA7, "RANDOMISE", Parameter::None, Detail::Twice),
    Detail::special(0xA9, "COMPARE", Parameter::None, false, Detail::Answer),
    Detail::special(0xAB, "WITHDRAW", Parameter::None),
    Detail::special(0xAD, "PING", Parameter::None),
    Detail::special(0xB1, "SEARCHADDRH", Parameter::Byte),
    Detail::special(0xB3, "SEARCHADDRM", Parameter::Byte),
    Detail::special(0xB5, "SEARCHADDRL", Parameter::Byte),
    Detail::special(0xB7, "PROGRAM SHORT ADDRESS", Parameter::Byte),
    Detail::special(0xB9, "VERIFY SHORT ADDRESS", Parameter::Byte, false, Detail::Answer),
    Detail::special(0xBB, "QUERY SHORT ADDRESS", Parameter::None, false, Detail::Answer),
    Detail::special(0xC1, "ENABLE DEVICE TYPE", Parameter::Number),
    Detail::special(0xC3, "DTR1", Parameter::Assign),
    Detail::special(0xC5, "DTR2", Parameter::Assign),
    Detail::special(0xC7, "WRITE MEMORY LOCATION", Parameter::Byte, false, Detail::Answer),
    Detail::special(0xC9, "WRITE MEMORY LOCATION - NO REPLY", Parameter::Byte),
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

// The device type of LED gear, the only gear this tool serves.
constexpr quint8 LedDeviceType = 6;

} // namespace DaliCommands
