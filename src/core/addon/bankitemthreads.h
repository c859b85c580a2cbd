#pragma once
// The memory-bank item workers the add-on window names one by one. Each is
// the generic reader or writer bound to its row of the item table
// (core/addon/bankitemtable.h); the bank pages make the generic workers
// themselves, from the rows, and need none of these names.

#include "core/addon/bankbytesreadthread.h"
#include "core/addon/bankbyteswritethread.h"
#include "core/addon/bankitems.h"
#include "core/addon/banknumberreadthread.h"
#include "core/addon/banknumberwritethread.h"

#include <QByteArray>

#include <type_traits>

// The reader of row `Index`: a run of bytes for a text block or an energy
// value, a number otherwise.
template<int Index>
class BankItemReadThread
    : public std::conditional_t<BankItems::Table[Index].asBytes(), BankBytesReadThread,
                                BankNumberReadThread>
{
    using Base = std::conditional_t<BankItems::Table[Index].asBytes(), BankBytesReadThread,
                                    BankNumberReadThread>;

public:
    explicit BankItemReadThread(UARTSerial &link, QObject *parent = nullptr)
        : Base(link, BankItems::Table[Index], parent)
    {
    }
};

// The writer of row `Index`: it takes the whole text block with its padding for
// a text item, the entered number otherwise.
template<int Index>
class BankItemWriteThread
    : public std::conditional_t<BankItems::Table[Index].asBytes(), BankBytesWriteThread,
                                BankNumberWriteThread>
{
    using Base = std::conditional_t<BankItems::Table[Index].asBytes(), BankBytesWriteThread,
                                    BankNumberWriteThread>;
    using Value = std::conditional_t<BankItems::Table[Index].asBytes(), QByteArray, quint64>;

public:
    BankItemWriteThread(UARTSerial &link, const Value &value, QObject *parent = nullptr)
        : Base(link, BankItems::Table[Index], value, parent)
    {
    }
};

// clang-format off
using ThreadControlGearOperatingTime = BankItemReadThread<BankItems::index(205, "operatingTime")>;
using ThreadControlGearStartCounter = BankItemReadThread<BankItems::index(205, "startCounter")>;
using ThreadControlGearSupplyVoltage = BankItemReadThread<BankItems::index(205, "supplyVoltage")>;
using ThreadLightSourceStartCounter = BankItemReadThread<BankItems::index(206, "startCounterResettable")>;
using ThreadReadActiveEnergy = BankItemReadThread<BankItems::index(202, "activeEnergy")>;
using ThreadReadActivePower = BankItemReadThread<BankItems::index(202, "activePower")>;
using ThreadReadApparentEnergy = BankItemReadThread<BankItems::index(203, "apparentEnergy")>;
using ThreadReadApparentPower = BankItemReadThread<BankItems::index(203, "apparentPower")>;
using ThreadReadCCT = BankItemReadThread<BankItems::index(1, "cct")>;
using ThreadReadContentFormatID = BankItemReadThread<BankItems::index(1, "contentFormatId")>;
using ThreadReadLGTIN = BankItemReadThread<BankItems::index(1, "gtin")>;
using ThreadReadLID = BankItemReadThread<BankItems::index(1, "identification")>;
using ThreadReadLightSourceCurrent = BankItemReadThread<BankItems::index(206, "current")>;
using ThreadReadLightSourceOnTime = BankItemReadThread<BankItems::index(206, "onTime")>;
using ThreadReadLightSourceStartCounter = BankItemReadThread<BankItems::index(206, "startCounter")>;
using ThreadReadLightSourceVoltage = BankItemReadThread<BankItems::index(206, "voltage")>;
using ThreadReadLightSourcOnTimeResettable = BankItemReadThread<BankItems::index(206, "onTimeResettable")>;
using ThreadReadLMIDString = BankItemReadThread<BankItems::index(1, "luminaireIdentification")>;
using ThreadReadLuminaireColor = BankItemReadThread<BankItems::index(1, "luminaireColour")>;
using ThreadReadMinDimPower = BankItemReadThread<BankItems::index(1, "minimumDimPower")>;
using ThreadReadNoimalInputPower = BankItemReadThread<BankItems::index(1, "nominalInputPower")>;
using ThreadReadNominalACMin = BankItemReadThread<BankItems::index(1, "nominalMinAcMainsVoltage")>;
using ThreadReadNominalLightOutout = BankItemReadThread<BankItems::index(1, "nominalLightOutput")>;
using ThreadReadNominalMaxAC = BankItemReadThread<BankItems::index(1, "nominalMaxAcMainsVoltage")>;
using ThreadReadRatedUsefulLSrcStarts = BankItemReadThread<BankItems::index(207, "ratedMedianUsefulLightSourceStarts")>;
using ThreadWriteCCT = BankItemWriteThread<BankItems::index(1, "cct")>;
using ThreadWriteContentFormatID = BankItemWriteThread<BankItems::index(1, "contentFormatId")>;
using ThreadWriteLGTIN = BankItemWriteThread<BankItems::index(1, "gtin")>;
using ThreadWriteLID = BankItemWriteThread<BankItems::index(1, "identification")>;
using ThreadWriteLightSourceOnTimeResettable = BankItemWriteThread<BankItems::index(206, "onTimeResettable")>;
using ThreadWriteLightSrcStartCounter = BankItemWriteThread<BankItems::index(206, "startCounterResettable")>;
using ThreadWriteLuminaireColor = BankItemWriteThread<BankItems::index(1, "luminaireColour")>;
using ThreadWriteLuminaireIDString = BankItemWriteThread<BankItems::index(1, "luminaireIdentification")>;
using ThreadWriteMinDimPower = BankItemWriteThread<BankItems::index(1, "minimumDimPower")>;
using ThreadWriteNoimalInputPower = BankItemWriteThread<BankItems::index(1, "nominalInputPower")>;
using ThreadWriteNominalACMin = BankItemWriteThread<BankItems::index(1, "nominalMinAcMainsVoltage")>;
using ThreadWriteNominalLightOutput = BankItemWriteThread<BankItems::index(1, "nominalLightOutput")>;
using ThreadWriteNominalMaxAC = BankItemWriteThread<BankItems::index(1, "nominalMaxAcMainsVoltage")>;
using ThreadWriteRatedUsefulLSrcStarts = BankItemWriteThread<BankItems::index(207, "ratedMedianUsefulLightSourceStarts")>;
// clang-format on
