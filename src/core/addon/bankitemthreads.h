#pragma once
// The memory-bank item workers the add-on window names one by one. Each is
// the generic reader or writer bound to its row of the item table
// (core/addon/bankitemtable.h), in one line. The bank pages make the generic
// workers themselves, from the rows; only the energy page starts the named
// ones, whose latest the window keeps in its members.

#include "core/addon/bankbytesreadthread.h"
#include "core/addon/bankbyteswritethread.h"
#include "core/addon/bankitems.h"
#include "core/addon/banknumberreadthread.h"
#include "core/addon/banknumberwritethread.h"

#include <QByteArray>

#include <type_traits>

// The worker base of row `Index`: `Bytes` for a text block or an energy value,
// `Number` otherwise.
template<int Index, class Bytes, class Number>
using BankItemBase = std::conditional_t<BankItems::Table[Index].asBytes(), Bytes, Number>;

// The reader of row `Index`: a run of bytes for a text block or an energy
// value, a number otherwise.
template<int Index>
class BankItemReadThread
    : public BankItemBase<Index, BankBytesReadThread, BankNumberReadThread>
{
    using Base = BankItemBase<Index, BankBytesReadThread, BankNumberReadThread>;

public:
    static constexpr int Row = Index;

    explicit BankItemReadThread(UARTSerial &link, QObject *parent = nullptr)
        : Base(link, BankItems::Table[Index], parent)
    {
    }
};

// The writer of row `Index`: it takes the whole text block with its padding for
// a text item, the entered number otherwise.
template<int Index>
class BankItemWriteThread
    : public BankItemBase<Index, BankBytesWriteThread, BankNumberWriteThread>
{
    using Base = BankItemBase<Index, BankBytesWriteThread, BankNumberWriteThread>;
    using Value = BankItemBase<Index, QByteArray, quint64>;

public:
    static constexpr int Row = Index;

    BankItemWriteThread(UARTSerial &link, const Value &value, QObject *parent = nullptr)
        : Base(link, BankItems::Table[Index], value, parent)
    {
    }
};

// A named worker `Name` for item (bank, key): a class of its own, for its
// class name, on the generic reader or writer of the row. The key is checked
// when the program is built.
#define NELO_BANK_ITEM_WORKER(Name, Generic, bank, key)                                        \
    namespace BankItemWorkers {                                                               \
    using Name = Generic<BankItems::index(bank, key)>;                                        \
    }                                                                                         \
    class Name : public BankItemWorkers::Name                                                 \
    {                                                                                         \
        Q_OBJECT                                                                              \
    public:                                                                                   \
        using BankItemWorkers::Name::Generic;                                                 \
    };
#define NELO_BANK_ITEM_READER(Name, bank, key)                                                \
    NELO_BANK_ITEM_WORKER(Name, BankItemReadThread, bank, key)
#define NELO_BANK_ITEM_WRITER(Name, bank, key)                                                \
    NELO_BANK_ITEM_WORKER(Name, BankItemWriteThread, bank, key)

NELO_BANK_ITEM_READER(ThreadControlGearOperatingTime, 205, "operatingTime")
NELO_BANK_ITEM_READER(ThreadControlGearStartCounter, 205, "startCounter")
NELO_BANK_ITEM_READER(ThreadControlGearSupplyVoltage, 205, "supplyVoltage")
NELO_BANK_ITEM_READER(ThreadLightSourceStartCounter, 206, "startCounterResettable")
NELO_BANK_ITEM_READER(ThreadReadActiveEnergy, 202, "activeEnergy")
NELO_BANK_ITEM_READER(ThreadReadActivePower, 202, "activePower")
NELO_BANK_ITEM_READER(ThreadReadApparentEnergy, 203, "apparentEnergy")
NELO_BANK_ITEM_READER(ThreadReadApparentPower, 203, "apparentPower")
NELO_BANK_ITEM_READER(ThreadReadCCT, 1, "cct")
NELO_BANK_ITEM_READER(ThreadReadContentFormatID, 1, "contentFormatId")
NELO_BANK_ITEM_READER(ThreadReadLGTIN, 1, "gtin")
NELO_BANK_ITEM_READER(ThreadReadLID, 1, "identification")
NELO_BANK_ITEM_READER(ThreadReadLightSourceCurrent, 206, "current")
NELO_BANK_ITEM_READER(ThreadReadLightSourceOnTime, 206, "onTime")
NELO_BANK_ITEM_READER(ThreadReadLightSourceStartCounter, 206, "startCounter")
NELO_BANK_ITEM_READER(ThreadReadLightSourceVoltage, 206, "voltage")
NELO_BANK_ITEM_READER(ThreadReadLightSourcOnTimeResettable, 206, "onTimeResettable")
NELO_BANK_ITEM_READER(ThreadReadLMIDString, 1, "luminaireIdentification")
NELO_BANK_ITEM_READER(ThreadReadLuminaireColor, 1, "luminaireColour")
NELO_BANK_ITEM_READER(ThreadReadMinDimPower, 1, "minimumDimPower")
NELO_BANK_ITEM_READER(ThreadReadNoimalInputPower, 1, "nominalInputPower")
NELO_BANK_ITEM_READER(ThreadReadNominalACMin, 1, "nominalMinAcMainsVoltage")
NELO_BANK_ITEM_READER(ThreadReadNominalLightOutout, 1, "nominalLightOutput")
NELO_BANK_ITEM_READER(ThreadReadNominalMaxAC, 1, "nominalMaxAcMainsVoltage")
NELO_BANK_ITEM_READER(ThreadReadRatedUsefulLSrcStarts, 207, "ratedMedianUsefulLightSourceStarts")
NELO_BANK_ITEM_WRITER(ThreadWriteCCT, 1, "cct")
NELO_BANK_ITEM_WRITER(ThreadWriteContentFormatID, 1, "contentFormatId")
NELO_BANK_ITEM_WRITER(ThreadWriteLGTIN, 1, "gtin")
NELO_BANK_ITEM_WRITER(ThreadWriteLID, 1, "identification")
NELO_BANK_ITEM_WRITER(ThreadWriteLightSourceOnTimeResettable, 206, "onTimeResettable")
NELO_BANK_ITEM_WRITER(ThreadWriteLightSrcStartCounter, 206, "startCounterResettable")
NELO_BANK_ITEM_WRITER(ThreadWriteLuminaireColor, 1, "luminaireColour")
NELO_BANK_ITEM_WRITER(ThreadWriteLuminaireIDString, 1, "luminaireIdentification")
NELO_BANK_ITEM_WRITER(ThreadWriteMinDimPower, 1, "minimumDimPower")
NELO_BANK_ITEM_WRITER(ThreadWriteNoimalInputPower, 1, "nominalInputPower")
NELO_BANK_ITEM_WRITER(ThreadWriteNominalACMin, 1, "nominalMinAcMainsVoltage")
NELO_BANK_ITEM_WRITER(ThreadWriteNominalLightOutput, 1, "nominalLightOutput")
NELO_BANK_ITEM_WRITER(ThreadWriteNominalMaxAC, 1, "nominalMaxAcMainsVoltage")
NELO_BANK_ITEM_WRITER(ThreadWriteRatedUsefulLSrcStarts, 207, "ratedMedianUsefulLightSourceStarts")
