#pragma once
// The memory-bank item workers the add-on window names one by one: each only
// binds its row of the item catalogue (addon/bankitems.cpp) to a worker
// base. A new item that needs a named worker gets one class here.

#include "core/addon/bankbytesreadthread.h"
#include "core/addon/bankbyteswritethread.h"
#include "core/addon/bankitems.h"
#include "core/addon/banknumberreadthread.h"
#include "core/addon/banknumberwritethread.h"
#include "core/addon/diagnosticsbanks.h"
#include "core/addon/luminairebank.h"

// Reads the control gear operating time from memory bank 205.
class ThreadControlGearOperatingTime : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadControlGearOperatingTime(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::ControlGearBank, "operatingTime"), parent)
    {
    }
};

// Reads the control gear start counter from memory bank 205.
class ThreadControlGearStartCounter : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadControlGearStartCounter(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::ControlGearBank, "startCounter"), parent)
    {
    }
};

// Reads the control gear's external supply voltage from memory bank 205.
class ThreadControlGearSupplyVoltage : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadControlGearSupplyVoltage(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::ControlGearBank, "supplyVoltage"), parent)
    {
    }
};

// Reads the resettable light source start counter from memory bank 206.
class ThreadLightSourceStartCounter : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadLightSourceStartCounter(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "startCounterResettable"),
              parent)
    {
    }
};

// Reads the active energy with its scale byte from memory bank 202.
class ThreadReadActiveEnergy : public BankBytesReadThread
{
    Q_OBJECT
public:
    // Its result: the scale byte, then the value bytes.
    explicit ThreadReadActiveEnergy(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(202, "activeEnergy"), parent)
    {
    }
};

// Reads the active power with its scale byte from memory bank 202.
class ThreadReadActivePower : public BankBytesReadThread
{
    Q_OBJECT
public:
    // Its result: the scale byte, then the value bytes.
    explicit ThreadReadActivePower(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(202, "activePower"), parent)
    {
    }
};

// Reads the apparent energy with its scale byte from memory bank 203.
class ThreadReadApparentEnergy : public BankBytesReadThread
{
    Q_OBJECT
public:
    // Its result: the scale byte, then the value bytes.
    explicit ThreadReadApparentEnergy(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(203, "apparentEnergy"), parent)
    {
    }
};

// Reads the apparent power with its scale byte from memory bank 203.
class ThreadReadApparentPower : public BankBytesReadThread
{
    Q_OBJECT
public:
    // Its result: the scale byte, then the value bytes.
    explicit ThreadReadApparentPower(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(203, "apparentPower"), parent)
    {
    }
};

// Reads the correlated colour temperature from memory bank 1.
class ThreadReadCCT : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadCCT(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(link, BankItems::number(LuminaireBank::Bank, "cct"), parent)
    {
    }
};

// Reads the content format ID from memory bank 1.
class ThreadReadContentFormatID : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadContentFormatID(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "contentFormatId"), parent)
    {
    }
};

// Reads the luminaire manufacturer's GTIN from memory bank 1.
class ThreadReadLGTIN : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLGTIN(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(link, BankItems::number(LuminaireBank::Bank, "gtin"), parent)
    {
    }
};

// Reads the luminaire identification number from memory bank 1.
class ThreadReadLID : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLID(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "identification"), parent)
    {
    }
};

// Reads the light source current from memory bank 206.
class ThreadReadLightSourceCurrent : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceCurrent(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "current"), parent)
    {
    }
};

// Reads the light source on time from memory bank 206.
class ThreadReadLightSourceOnTime : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceOnTime(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "onTime"), parent)
    {
    }
};

// Reads the light source start counter from memory bank 206.
class ThreadReadLightSourceStartCounter : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceStartCounter(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "startCounter"), parent)
    {
    }
};

// Reads the light source voltage from memory bank 206.
class ThreadReadLightSourceVoltage : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourceVoltage(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "voltage"), parent)
    {
    }
};

// Reads the resettable light source on time from memory bank 206.
class ThreadReadLightSourcOnTimeResettable : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLightSourcOnTimeResettable(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "onTimeResettable"), parent)
    {
    }
};

// Reads the luminaire identification string block from memory bank 1.
class ThreadReadLMIDString : public BankBytesReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLMIDString(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(
              link, BankItems::item(LuminaireBank::Bank, "luminaireIdentification"), parent)
    {
    }
};

// Reads the luminaire colour text block from memory bank 1.
class ThreadReadLuminaireColor : public BankBytesReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadLuminaireColor(UARTSerial &link, QObject *parent = nullptr)
        : BankBytesReadThread(link, BankItems::item(LuminaireBank::Bank, "luminaireColour"),
                              parent)
    {
    }
};

// Reads the power at minimum dim level from memory bank 1.
class ThreadReadMinDimPower : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadMinDimPower(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "minimumDimPower"), parent)
    {
    }
};

// Reads the nominal input power from memory bank 1.
class ThreadReadNoimalInputPower : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNoimalInputPower(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalInputPower"), parent)
    {
    }
};

// Reads the nominal minimum AC mains voltage from memory bank 1.
class ThreadReadNominalACMin : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNominalACMin(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMinAcMainsVoltage"), parent)
    {
    }
};

// Reads the nominal light output from memory bank 1.
class ThreadReadNominalLightOutout : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNominalLightOutout(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalLightOutput"), parent)
    {
    }
};

// Reads the nominal maximum AC mains voltage from memory bank 1.
class ThreadReadNominalMaxAC : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadNominalMaxAC(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMaxAcMainsVoltage"), parent)
    {
    }
};

// Reads the rated median useful light source starts from memory bank 207.
class ThreadReadRatedUsefulLSrcStarts : public BankNumberReadThread
{
    Q_OBJECT
public:
    explicit ThreadReadRatedUsefulLSrcStarts(UARTSerial &link, QObject *parent = nullptr)
        : BankNumberReadThread(link,
                               BankItems::number(Diagnostics::LuminaireBank,
                                                 "ratedMedianUsefulLightSourceStarts"),
                               parent)
    {
    }
};

// Writes the correlated colour temperature into memory bank 1.
class ThreadWriteCCT : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteCCT(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "cct"), value, parent)
    {
    }
};

// Writes the content format ID into memory bank 1.
class ThreadWriteContentFormatID : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteContentFormatID(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "contentFormatId"), value, parent)
    {
    }
};

// Writes the luminaire manufacturer's GTIN into memory bank 1.
class ThreadWriteLGTIN : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLGTIN(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "gtin"), value, parent)
    {
    }
};

// Writes the luminaire identification number into memory bank 1.
class ThreadWriteLID : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLID(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "identification"), value, parent)
    {
    }
};

// Writes the resettable light source on time (low 32 bits) into bank 206.
class ThreadWriteLightSourceOnTimeResettable : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLightSourceOnTimeResettable(UARTSerial &link, quint64 value,
                                           QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "onTimeResettable"),
              value, parent)
    {
    }
};

// Writes the resettable light source start counter (low 24 bits) into bank 206.
class ThreadWriteLightSrcStartCounter : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteLightSrcStartCounter(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(Diagnostics::LightSourceBank, "startCounterResettable"),
              value, parent)
    {
    }
};

// Writes the luminaire colour text block into memory bank 1.
class ThreadWriteLuminaireColor : public BankBytesWriteThread
{
    Q_OBJECT
public:
    // block: the whole text block, padding included.
    ThreadWriteLuminaireColor(UARTSerial &link, const QByteArray &block,
                              QObject *parent = nullptr)
        : BankBytesWriteThread(link, BankItems::item(LuminaireBank::Bank, "luminaireColour"),
                               block, parent)
    {
    }
};

// Writes the luminaire identification string block into memory bank 1.
class ThreadWriteLuminaireIDString : public BankBytesWriteThread
{
    Q_OBJECT
public:
    // block: the whole text block, padding included.
    ThreadWriteLuminaireIDString(UARTSerial &link, const QByteArray &block,
                                 QObject *parent = nullptr)
        : BankBytesWriteThread(
              link, BankItems::item(LuminaireBank::Bank, "luminaireIdentification"), block,
              parent)
    {
    }
};

// Writes the power at minimum dim level into memory bank 1.
class ThreadWriteMinDimPower : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteMinDimPower(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "minimumDimPower"), value, parent)
    {
    }
};

// Writes the nominal input power into memory bank 1.
class ThreadWriteNoimalInputPower : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNoimalInputPower(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalInputPower"), value, parent)
    {
    }
};

// Writes the nominal minimum AC mains voltage into memory bank 1.
class ThreadWriteNominalACMin : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNominalACMin(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMinAcMainsVoltage"), value,
              parent)
    {
    }
};

// Writes the nominal light output into memory bank 1.
class ThreadWriteNominalLightOutput : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNominalLightOutput(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalLightOutput"), value, parent)
    {
    }
};

// Writes the nominal maximum AC mains voltage into memory bank 1.
class ThreadWriteNominalMaxAC : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteNominalMaxAC(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(
              link, BankItems::number(LuminaireBank::Bank, "nominalMaxAcMainsVoltage"), value,
              parent)
    {
    }
};

// Writes the rated median useful light source starts (low 16 bits) into bank 207.
class ThreadWriteRatedUsefulLSrcStarts : public BankNumberWriteThread
{
    Q_OBJECT
public:
    ThreadWriteRatedUsefulLSrcStarts(UARTSerial &link, quint64 value, QObject *parent = nullptr)
        : BankNumberWriteThread(link,
                                BankItems::number(Diagnostics::LuminaireBank,
                                                  "ratedMedianUsefulLightSourceStarts"),
                                value, parent)
    {
    }
};
