#pragma once
// The memory-bank item workers the add-on window names one by one: each only
// binds its row of the item catalogue (core/addon/bankitems.cpp) to a worker
// base. A new item that needs a named worker gets one line here.

#include "core/addon/bankbytesreadthread.h"
#include "core/addon/bankbyteswritethread.h"
#include "core/addon/bankitems.h"
#include "core/addon/banknumberreadthread.h"
#include "core/addon/banknumberwritethread.h"
#include "core/addon/diagnosticsbanks.h"
#include "core/addon/luminairebank.h"


// A worker class named `Name` on `Base` for the catalogue's item `key` of
// `bank`: a reader takes the link, a writer the link and what it writes (a
// number, or a whole text block with its padding).
#define NELO_ITEM_THREAD_CLASS(Name, Base, item, params, args)                                \
    class Name : public Base                                                                  \
    {                                                                                         \
        Q_OBJECT                                                                              \
    public:                                                                                   \
        explicit Name(UARTSerial &link params, QObject *parent = nullptr)                     \
            : Base(link, item args, parent)                                                   \
        {                                                                                     \
        }                                                                                     \
    };
#define NELO_NUMBER_READ_THREAD(Name, bank, key)                                              \
    NELO_ITEM_THREAD_CLASS(Name, BankNumberReadThread, BankItems::number(bank, key), , )
#define NELO_BYTES_READ_THREAD(Name, bank, key)                                               \
    NELO_ITEM_THREAD_CLASS(Name, BankBytesReadThread, BankItems::item(bank, key), , )
#define NELO_NUMBER_WRITE_THREAD(Name, bank, key)                                             \
    NELO_ITEM_THREAD_CLASS(Name, BankNumberWriteThread, BankItems::number(bank, key),         \
                           NELO_COMMA quint64 value, NELO_COMMA value)
#define NELO_BYTES_WRITE_THREAD(Name, bank, key)                                              \
    NELO_ITEM_THREAD_CLASS(Name, BankBytesWriteThread, BankItems::item(bank, key),            \
                           NELO_COMMA const QByteArray &block, NELO_COMMA block)
#define NELO_COMMA ,

// Reads the control gear operating time from memory bank 205.
NELO_NUMBER_READ_THREAD(ThreadControlGearOperatingTime,
                        Diagnostics::ControlGearBank, "operatingTime")
// Reads the control gear start counter from memory bank 205.
NELO_NUMBER_READ_THREAD(ThreadControlGearStartCounter, Diagnostics::ControlGearBank, "startCounter")
// Reads the control gear's external supply voltage from memory bank 205.
NELO_NUMBER_READ_THREAD(ThreadControlGearSupplyVoltage,
                        Diagnostics::ControlGearBank, "supplyVoltage")
// Reads the resettable light source start counter from memory bank 206.
NELO_NUMBER_READ_THREAD(ThreadLightSourceStartCounter,
                        Diagnostics::LightSourceBank, "startCounterResettable")
// Reads the active energy with its scale byte from memory bank 202.
NELO_BYTES_READ_THREAD(ThreadReadActiveEnergy, 202, "activeEnergy")
// Reads the active power with its scale byte from memory bank 202.
NELO_BYTES_READ_THREAD(ThreadReadActivePower, 202, "activePower")
// Reads the apparent energy with its scale byte from memory bank 203.
NELO_BYTES_READ_THREAD(ThreadReadApparentEnergy, 203, "apparentEnergy")
// Reads the apparent power with its scale byte from memory bank 203.
NELO_BYTES_READ_THREAD(ThreadReadApparentPower, 203, "apparentPower")
// Reads the correlated colour temperature from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadCCT, LuminaireBank::Bank, "cct")
// Reads the content format ID from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadContentFormatID, LuminaireBank::Bank, "contentFormatId")
// Reads the luminaire manufacturer's GTIN from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadLGTIN, LuminaireBank::Bank, "gtin")
// Reads the luminaire identification number from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadLID, LuminaireBank::Bank, "identification")
// Reads the light source current from memory bank 206.
NELO_NUMBER_READ_THREAD(ThreadReadLightSourceCurrent, Diagnostics::LightSourceBank, "current")
// Reads the light source on time from memory bank 206.
NELO_NUMBER_READ_THREAD(ThreadReadLightSourceOnTime, Diagnostics::LightSourceBank, "onTime")
// Reads the light source start counter from memory bank 206.
NELO_NUMBER_READ_THREAD(ThreadReadLightSourceStartCounter,
                        Diagnostics::LightSourceBank, "startCounter")
// Reads the light source voltage from memory bank 206.
NELO_NUMBER_READ_THREAD(ThreadReadLightSourceVoltage, Diagnostics::LightSourceBank, "voltage")
// Reads the resettable light source on time from memory bank 206.
NELO_NUMBER_READ_THREAD(ThreadReadLightSourcOnTimeResettable,
                        Diagnostics::LightSourceBank, "onTimeResettable")
// Reads the luminaire identification string block from memory bank 1.
NELO_BYTES_READ_THREAD(ThreadReadLMIDString, LuminaireBank::Bank, "luminaireIdentification")
// Reads the luminaire colour text block from memory bank 1.
NELO_BYTES_READ_THREAD(ThreadReadLuminaireColor, LuminaireBank::Bank, "luminaireColour")
// Reads the power at minimum dim level from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadMinDimPower, LuminaireBank::Bank, "minimumDimPower")
// Reads the nominal input power from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadNoimalInputPower, LuminaireBank::Bank, "nominalInputPower")
// Reads the nominal minimum AC mains voltage from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadNominalACMin, LuminaireBank::Bank, "nominalMinAcMainsVoltage")
// Reads the nominal light output from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadNominalLightOutout, LuminaireBank::Bank, "nominalLightOutput")
// Reads the nominal maximum AC mains voltage from memory bank 1.
NELO_NUMBER_READ_THREAD(ThreadReadNominalMaxAC, LuminaireBank::Bank, "nominalMaxAcMainsVoltage")
// Reads the rated median useful light source starts from memory bank 207.
NELO_NUMBER_READ_THREAD(ThreadReadRatedUsefulLSrcStarts,
                        Diagnostics::LuminaireBank, "ratedMedianUsefulLightSourceStarts")
// Writes the correlated colour temperature into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteCCT, LuminaireBank::Bank, "cct")
// Writes the content format ID into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteContentFormatID, LuminaireBank::Bank, "contentFormatId")
// Writes the luminaire manufacturer's GTIN into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteLGTIN, LuminaireBank::Bank, "gtin")
// Writes the luminaire identification number into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteLID, LuminaireBank::Bank, "identification")
// Writes the resettable light source on time (low 32 bits) into bank 206.
NELO_NUMBER_WRITE_THREAD(ThreadWriteLightSourceOnTimeResettable,
                         Diagnostics::LightSourceBank, "onTimeResettable")
// Writes the resettable light source start counter (low 24 bits) into bank 206.
NELO_NUMBER_WRITE_THREAD(ThreadWriteLightSrcStartCounter,
                         Diagnostics::LightSourceBank, "startCounterResettable")
// Writes the luminaire colour text block into memory bank 1.
NELO_BYTES_WRITE_THREAD(ThreadWriteLuminaireColor, LuminaireBank::Bank, "luminaireColour")
// Writes the luminaire identification string block into memory bank 1.
NELO_BYTES_WRITE_THREAD(ThreadWriteLuminaireIDString,
                        LuminaireBank::Bank, "luminaireIdentification")
// Writes the power at minimum dim level into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteMinDimPower, LuminaireBank::Bank, "minimumDimPower")
// Writes the nominal input power into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteNoimalInputPower, LuminaireBank::Bank, "nominalInputPower")
// Writes the nominal minimum AC mains voltage into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteNominalACMin, LuminaireBank::Bank, "nominalMinAcMainsVoltage")
// Writes the nominal light output into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteNominalLightOutput, LuminaireBank::Bank, "nominalLightOutput")
// Writes the nominal maximum AC mains voltage into memory bank 1.
NELO_NUMBER_WRITE_THREAD(ThreadWriteNominalMaxAC, LuminaireBank::Bank, "nominalMaxAcMainsVoltage")
// Writes the rated median useful light source starts (low 16 bits) into bank 207.
NELO_NUMBER_WRITE_THREAD(ThreadWriteRatedUsefulLSrcStarts,
                         Diagnostics::LuminaireBank, "ratedMedianUsefulLightSourceStarts")
