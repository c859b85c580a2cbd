#include "sim/simbanks.h"

namespace sim {

namespace {

// What differs between the families in their banks. The simulator keeps these
// facts itself on purpose, apart from the program's own family table: it is an
// independent model of the hardware, so a mistake in the program's table shows
// up as a disagreement with the simulated driver instead of being mirrored.
struct FamilyData
{
    Family family;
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

const FamilyData Families[] = {
    {Family::ThreeChannel, 129, 4065400000129ULL, 1, 4, 2024052100000129ULL, 7, 150, 18000,
     "Street luminaire R3C 3x50W", true, true},
    {Family::TwoChannel, 6029, 4065400006029ULL, 1, 2, 2024052100006029ULL, 5, 100, 12000,
     "Area luminaire R2C 2x50W", false, true},
    {Family::SingleChannel, 134, 4065400000134ULL, 2, 1, 2024052100000134ULL, 1, 50, 6000,
     "Downlight R1C 50W", false, false},
    {Family::Unrecognised, 135, 4065400000135ULL, 0, 9, 2024052100000135ULL, 7, 150, 18000,
     "Engineering sample", true, true},
};

const FamilyData &familyData(Family family)
{
    for (const FamilyData &fd : Families)
        if (fd.family == family)
            return fd;
    return Families[0];
}

// Every bank and its last accessible location.
struct BankSize
{
    int bank, last;
};

const BankSize Sizes[] = {
    {0, 0x1A}, {1, 119}, {2, 4},   {3, 11},   {4, 13},   {5, 31},   {6, 63},
    {8, 8},    {201, 6}, {202, 15}, {203, 15}, {205, 28}, {206, 32}, {207, 7},
};

enum Access { ReadOnly, Writable };

// A number at a location, high byte first over `width` locations.
struct NumberRow
{
    int bank, location, width;
    quint64 value;
    Access access;
};

// A luminaire text, right-aligned in its block behind zero bytes; writable.
struct TextRow
{
    int bank, location, width;
    const char *text;
};

// Later rows overwrite earlier ones where they overlap.
QVector<NumberRow> numberRows(const FamilyData &fd)
{
    const Access w = Writable, ro = ReadOnly;
    const quint64 inputPowerW = quint64(fd.inputPowerW);
    return {
        // Bank 0: identification of the control gear.
        {0, 2, 1, 207, ro}, // last accessible memory bank
        {0, 3, 6, fd.gtin, ro},
        {0, 9, 1, quint64(fd.firmwareMajor), ro},
        {0, 10, 1, quint64(fd.firmwareMinor), ro},
        {0, 11, 8, fd.identification, ro},
        {0, 19, 1, 1, ro}, // hardware version 1.0
        {0, 20, 1, 0, ro},
        {0, 21, 1, 8, ro},    // IEC 62386-101 version 2.0
        {0, 22, 1, 8, ro},    // IEC 62386-102 version 2.0
        {0, 23, 1, 0xFF, ro}, // no control device part
        {0, 24, 1, 0, ro},
        {0, 25, 1, 1, ro}, // one logical control gear unit
        {0, 26, 1, 0, ro},

        // Bank 1: luminaire information, filled in by the luminaire maker.
        {1, 3, 6, fd.gtin + 1000000, w},
        {1, 9, 8, fd.identification + 5000000000ULL, w},
        {1, 17, 2, 3, w},  // content format ID
        {1, 19, 1, 24, w}, // year of manufacture
        {1, 20, 1, 21, w}, // week of manufacture
        {1, 21, 2, inputPowerW, w},
        {1, 23, 2, 2, w}, // power at minimum dim level
        {1, 25, 2, 220, w},
        {1, 27, 2, 240, w},
        {1, 29, 3, quint64(fd.lightOutputLm), w},
        {1, 32, 1, 80, w},   // CRI
        {1, 33, 2, 4000, w}, // CCT
        {1, 35, 1, 1, w},    // light distribution type

        // Bank 2: product index, read-only.
        {2, 3, 2, quint64(fd.productIndex), ro},

        // Bank 3: channel mask and output currents (mA).
        {3, 3, 1, quint64(fd.channelMask), w},
        {3, 4, 2, 1050, w},
        {3, 7, 2, 1050, w},
        {3, 10, 2, 1050, w},

        // Bank 4: over-temperature protection of the LED fixture (degrees C).
        {4, 11, 1, 105, w}, // trigger point
        {4, 13, 1, 115, w}, // end point

        // Bank 5: constant lumen output profile (operating time in kh, level
        // in percent of 255: 85 % rising to 100 %) and current times (s).
        {5, 3, 1, 0, w}, // disabled
        {5, 4, 1, 0, w},
        {5, 12, 1, 217, w},
        {5, 5, 1, 10, w},
        {5, 13, 1, 222, w},
        {5, 6, 1, 20, w},
        {5, 14, 1, 227, w},
        {5, 7, 1, 30, w},
        {5, 15, 1, 232, w},
        {5, 8, 1, 40, w},
        {5, 16, 1, 237, w},
        {5, 9, 1, 50, w},
        {5, 17, 1, 242, w},
        {5, 10, 1, 60, w},
        {5, 18, 1, 247, w},
        {5, 11, 1, 70, w},
        {5, 19, 1, 255, w},
        {5, 20, 4, 4442400, w}, // 1234 h
        {5, 24, 4, fd.blocks2 ? 4438800u : 0u, w},
        {5, 28, 4, fd.blocks3 ? 4435200u : 0u, w},

        // Bank 6: smart timer dim (times in 6-minute steps: 02:00, 05:00,
        // 06:00, 12:00, 16:00; levels; fade times in s), and the NTC type of
        // the fixture's sensor.
        {6, 3, 1, 3, w}, // mode: disabled
        {6, 4, 1, 20, w},
        {6, 10, 1, 255, w},
        {6, 17, 1, 2, w},
        {6, 5, 1, 50, w},
        {6, 11, 1, 178, w},
        {6, 18, 1, 2, w},
        {6, 6, 1, 60, w},
        {6, 12, 1, 128, w},
        {6, 19, 1, 2, w},
        {6, 7, 1, 120, w},
        {6, 13, 1, 178, w},
        {6, 20, 1, 2, w},
        {6, 8, 1, 160, w},
        {6, 14, 1, 255, w},
        {6, 21, 1, 2, w},
        {6, 16, 1, 0, w}, // midnight shift
        {6, 63, 1, 0, w}, // NTC 33 kOhm

        // Bank 8: address mode, and the request that hands over to the bootloader.
        {8, 4, 1, 0, w},
        {8, 8, 1, 0, w},

        // Bank 201: integrated DALI bus power supply.
        {201, 6, 1, 0, w},

        // Banks 202 and 203: energy reporting; version 1 of the bank at 3.
        {202, 3, 1, 1, ro},
        {202, 4, 1, 0, ro}, // active energy in Wh
        {202, 5, 6, 123456, ro},
        {202, 11, 1, 0xFF, ro}, // active power in 0.1 W
        {202, 12, 4, inputPowerW * 10 - 25, ro},
        {203, 3, 1, 1, ro},
        {203, 4, 1, 0, ro}, // apparent energy in VAh
        {203, 5, 6, 130210, ro},
        {203, 11, 1, 0xFF, ro},
        {203, 12, 4, inputPowerW * 10 + 30, ro},

        // Bank 205: control gear diagnostics, read-only.
        {205, 3, 1, 1, ro},
        {205, 4, 4, 4443000, ro}, // operating time (s)
        {205, 8, 3, 1234, ro},    // start counter
        {205, 11, 2, 2306, ro},   // supply voltage, 0.1 V
        {205, 13, 1, 50, ro},     // Hz
        {205, 14, 1, 96, ro},     // power factor, 0.01
        {205, 15, 12, 0, ro},     // event counters 15..26
        {205, 18, 1, 2, ro},      // undervoltage events seen
        {205, 27, 1, 60 + 45, ro}, // temperature, offset 60
        {205, 28, 1, 100, ro},    // output current percent

        // Bank 206: light source diagnostics; the resettable counters are writable.
        {206, 3, 1, 1, ro},
        {206, 4, 3, 1100, w},
        {206, 7, 3, 1234, ro},
        {206, 10, 4, 3960000, w},
        {206, 14, 4, 4442400, ro},
        {206, 18, 2, 1420, ro}, // 142.0 V
        {206, 20, 2, 1050, ro}, // mA
        {206, 22, 10, 0, ro},   // 22..31
        {206, 32, 1, 55, ro},   // temperature (no offset)

        // Bank 207: luminaire maintenance, writable.
        {207, 3, 1, 1, ro},
        {207, 4, 1, 100, w},     // rated median useful life
        {207, 5, 1, 60 + 25, w}, // reference temperature, offset 60
        {207, 6, 2, 50000, w},   // rated median useful light source starts
    };
}

QVector<TextRow> textRows(const FamilyData &fd)
{
    return {
        {1, 36, 24, "NEUTRAL WHITE"},
        {1, 60, 60, fd.idString},
    };
}

void putBytes(MemoryBanks &banks, int bank, int location, const QByteArray &bytes,
              bool writable)
{
    MemoryBank &b = banks[bank];
    for (int i = 0; i < bytes.size(); ++i) {
        b.bytes[location + i] = static_cast<quint8>(bytes.at(i));
        b.writable[location + i] = writable;
    }
}

} // namespace

int SimBanks::productIndex(Family family)
{
    return family == Family::NoGear ? -1 : familyData(family).productIndex;
}

MemoryBanks SimBanks::factoryContent(Family family)
{
    MemoryBanks banks;
    if (family == Family::NoGear)
        return banks;
    const FamilyData &fd = familyData(family);

    // Every bank: last accessible location at 0, then (above bank 0) the
    // indicator byte at 1 and the lock byte at 2, locked.
    for (const BankSize &size : Sizes) {
        MemoryBank b;
        b.bytes = QVector<int>(size.last + 1, -1);
        b.writable = QVector<bool>(size.last + 1, false);
        b.bytes[0] = size.last;
        if (size.bank != 0) {
            b.bytes[1] = 0;
            b.bytes[2] = LockedAtPowerUp;
        }
        banks.insert(size.bank, b);
    }
    for (const NumberRow &row : numberRows(fd)) {
        QByteArray bytes(row.width, '\0');
        quint64 value = row.value;
        for (int i = row.width - 1; i >= 0; --i) {
            bytes[i] = static_cast<char>(value & 0xFF);
            value >>= 8;
        }
        putBytes(banks, row.bank, row.location, bytes, row.access == Writable);
    }
    for (const TextRow &row : textRows(fd)) {
        const QByteArray text(row.text);
        QByteArray block(qMax(0, row.width - text.size()), '\0');
        block.append(text.left(row.width));
        putBytes(banks, row.bank, row.location, block, true);
    }
    return banks;
}

} // namespace sim
