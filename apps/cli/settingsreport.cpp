#include "settingsreport.h"

#include "addon/daliconfig.h"
#include "addon/diagnosticsbanks.h"
#include "driverwin/driverops.h"
#include "addon/energybank.h"
#include "addon/luminairebank.h"
#include "addon/membankio.h"
#include "addon/numbertext.h"
#include "link/uartdrv.h"


namespace SettingsReport {

namespace {

using MemBankIO::BankNumber;

// The value, or null when the read failed.
QJsonValue valueOrNull(int value, bool *allRead)
{
    if (value == UARTSerial::ReadFailed) {
        *allRead = false;
        return QJsonValue();
    }
    return value;
}

// The driver outputs behind the channel names of the family's window.
QList<QPair<QString, int>> channelOutputs(DriverFamily family)
{
    switch (family) {
    case DriverFamily::ThreeChannel:
        return {{"CH01", 1}, {"CH02", 2}, {"CH03", 3}};
    case DriverFamily::TwoChannel:
        return {{"CH01", 1}, {"CH02", 3}}; // the two-channel driver's CH02 is output 3
    case DriverFamily::SingleChannel:
        break;
    }
    return {{"CH01", 1}};
}

// A driver-settings read carries its result beside the value: a current of
// 65535 (an erased bank) is a value, not a failure.
QJsonValue valueOrNull(const DriverOps::Reading &r, bool *allRead)
{
    if (!r.ok()) {
        *allRead = false;
        return QJsonValue();
    }
    return r.value;
}

QJsonValue choice(const DriverOps::Reading &r, const char *zero, const char *other,
                  bool *allRead)
{
    if (!r.ok()) {
        *allRead = false;
        return QJsonValue();
    }
    return QString::fromLatin1(r.value == 0 ? zero : other);
}

// How a stored number is shown.
enum class Shown { Plain, Tenths, Hundredths, Minus60 };

struct NumberItem
{
    const char *key;
    BankNumber where;
    Shown shown;
};

QJsonValue readItem(UARTSerial &link, const NumberItem &item, bool *allRead)
{
    quint64 number = 0;
    if (!MemBankIO::readNumber(link, item.where, &number).ok()) {
        *allRead = false;
        return QJsonValue();
    }
    switch (item.shown) {
    case Shown::Tenths:
        return NumberText::tenths(number);
    case Shown::Hundredths:
        return NumberText::hundredths(number);
    case Shown::Minus60:
        return NumberText::minus60(int(number)).toInt();
    case Shown::Plain:
        break;
    }
    // JSON numbers are doubles, and identity numbers are names rather than
    // quantities: the six- and eight-byte ones go as decimal text.
    if (item.where.width >= 6)
        return QString::number(number);
    return double(number);
}

QJsonObject readItems(UARTSerial &link, const QList<NumberItem> &items, bool *allRead)
{
    QJsonObject out;
    for (const NumberItem &item : items)
        out.insert(QString::fromLatin1(item.key), readItem(link, item, allRead));
    return out;
}

BankNumber byteAt(int bank, int location)
{
    return BankNumber{bank, location, 1};
}

QJsonValue readText(UARTSerial &link, const LuminaireBank::TextBlock &block, bool *allRead)
{
    QVector<int> bytes;
    if (!MemBankIO::readBytes(link, LuminaireBank::Bank, block.first, block.size, &bytes)
             .ok()) {
        *allRead = false;
        return QJsonValue();
    }
    return LuminaireBank::decodeText(bytes).text;
}

QJsonValue readEnergy(UARTSerial &link, const EnergyBank::EnergyValue &value, bool *allRead)
{
    QVector<int> bytes;
    if (!MemBankIO::readBytes(link, value.bank, value.scaleLocation, value.width + 1, &bytes)
             .ok()) {
        *allRead = false;
        return QJsonValue();
    }
    return EnergyBank::valueText(bytes);
}

// The all-tab read: the settings and status into the result, the bank-0
// identity it reads between them into *bank0.
QJsonObject daliConfiguration(UARTSerial &link, QJsonObject *bank0, bool *allRead)
{
    using namespace DaliConfig;
    QJsonObject out;
    out.insert("powerOnLevel", valueOrNull(readAllTabStep(link, AllPowerOnLevel), allRead));
    out.insert("systemFailureLevel",
               valueOrNull(readAllTabStep(link, AllSystemFailureLevel), allRead));
    out.insert("dimmingCurve", valueOrNull(readAllTabStep(link, AllDimmingCurve), allRead));
    const int fade = readAllTabStep(link, AllFadeTimeFadeRate);
    const bool fadeRead = fade != UARTSerial::ReadFailed;
    out.insert("fadeTime", valueOrNull(fadeRead ? fadeTimeIndex(fade) : fade, allRead));
    out.insert("fadeRate", fadeRead ? QJsonValue(fade & 0x0F) : QJsonValue());
    out.insert("extendedFadeTime",
               valueOrNull(readAllTabStep(link, AllExtendedFadeTime), allRead));

    // The identity bytes in the all-tab read's own order.
    bool identityRead = true;
    auto number = [&](int first, int last) {
        quint64 n = 0;
        for (int code = first; code <= last; ++code) {
            const int byte = readAllTabStep(link, code);
            if (byte == UARTSerial::ReadFailed) {
                identityRead = false;
                return QJsonValue();
            }
            n = appendByte(n, byte);
        }
        return QJsonValue(QString::number(n));
    };
    bank0->insert("gtin", number(AllGtinFirst, AllGtinLast));
    bank0->insert("identification", number(AllIdFirst, AllIdLast));
    if (!identityRead)
        *allRead = false;

    const int status = readAllTabStep(link, AllStatus);
    out.insert("status", valueOrNull(status, allRead));
    if (status != UARTSerial::ReadFailed) {
        static const char *const flags[] = {
            "controlGearFailure", "lampFailure",  "lampOn",   "limitError",
            "fadeRunning",        "resetState",   "shortAddressMissing", "powerCycleSeen"};
        QJsonObject bits;
        for (int bit = 0; bit < 8; ++bit)
            bits.insert(flags[bit], bool(statusFlag(status, StatusBit(bit))));
        out.insert("statusFlags", bits);
    }
    return out;
}

QJsonObject luminaireInformation(UARTSerial &link, bool *allRead)
{
    using namespace LuminaireBank;
    constexpr int B = LuminaireBank::Bank;
    QJsonObject out = readItems(link,
                                {{"gtin", Gtin, Shown::Plain},
                                 {"identification", Identification, Shown::Plain},
                                 {"contentFormatId", ContentFormatId, Shown::Plain},
                                 {"yearOfManufacture", byteAt(B, YearLocation), Shown::Plain},
                                 {"weekOfManufacture", byteAt(B, WeekLocation), Shown::Plain},
                                 {"nominalInputPowerW", InputPower, Shown::Plain},
                                 {"minimumDimPowerW", MinDimPower, Shown::Plain},
                                 {"nominalMinAcMainsV", MinAcMains, Shown::Plain},
                                 {"nominalMaxAcMainsV", MaxAcMains, Shown::Plain},
                                 {"nominalLightOutputLm", LightOutput, Shown::Plain},
                                 {"cri", byteAt(B, CriLocation), Shown::Plain},
                                 {"cctK", Cct, Shown::Plain},
                                 {"lightDistributionType", byteAt(B, DistributionTypeLocation),
                                  Shown::Plain}},
                                allRead);
    out.insert("luminaireColour", readText(link, Colour, allRead));
    out.insert("luminaireIdentification", readText(link, IdString, allRead));
    return out;
}

QJsonObject diagnostics(UARTSerial &link, int bank, bool *allRead)
{
    using namespace Diagnostics;
    if (bank == ControlGearBank) {
        return readItems(
            link,
            {{"operatingTimeS", GearOperatingTime, Shown::Plain},
             {"startCounter", GearStartCounter, Shown::Plain},
             {"supplyVoltageV", GearSupplyVoltage, Shown::Tenths},
             {"supplyFrequencyHz", byteAt(bank, GearSupplyFrequency), Shown::Plain},
             {"powerFactor", byteAt(bank, GearPowerFactor), Shown::Hundredths},
             {"overallFailure", byteAt(bank, GearOverallFailure), Shown::Plain},
             {"overallFailureCounter", byteAt(bank, GearOverallFailureCounter), Shown::Plain},
             {"underVoltage", byteAt(bank, GearUnderVoltage), Shown::Plain},
             {"underVoltageCounter", byteAt(bank, GearUnderVoltageCounter), Shown::Plain},
             {"overVoltage", byteAt(bank, GearOverVoltage), Shown::Plain},
             {"overVoltageCounter", byteAt(bank, GearOverVoltageCounter), Shown::Plain},
             {"powerLimitation", byteAt(bank, GearPowerLimitation), Shown::Plain},
             {"powerLimitationCounter", byteAt(bank, GearPowerLimitationCounter), Shown::Plain},
             {"thermalDerating", byteAt(bank, GearThermalDerating), Shown::Plain},
             {"thermalDeratingCounter", byteAt(bank, GearThermalDeratingCounter), Shown::Plain},
             {"thermalShutdown", byteAt(bank, GearThermalShutdown), Shown::Plain},
             {"thermalShutdownCounter", byteAt(bank, GearThermalShutdownCounter), Shown::Plain},
             {"temperatureC", byteAt(bank, GearTemperature), Shown::Minus60},
             {"outputPercent", byteAt(bank, GearOutputPercent), Shown::Plain}},
            allRead);
    }
    if (bank == LightSourceBank) {
        return readItems(
            link,
            {{"startCounterResettable", SourceStartCounterResettable, Shown::Plain},
             {"startCounter", SourceStartCounter, Shown::Plain},
             {"onTimeResettableS", SourceOnTimeResettable, Shown::Plain},
             {"onTimeS", SourceOnTime, Shown::Plain},
             {"voltageV", SourceVoltage, Shown::Tenths},
             {"currentMa", SourceCurrent, Shown::Plain},
             {"overallFailure", byteAt(bank, SourceOverallFailure), Shown::Plain},
             {"overallFailureCounter", byteAt(bank, SourceOverallFailureCounter), Shown::Plain},
             {"shortCircuit", byteAt(bank, SourceShortCircuit), Shown::Plain},
             {"shortCircuitCounter", byteAt(bank, SourceShortCircuitCounter), Shown::Plain},
             {"openCircuit", byteAt(bank, SourceOpenCircuit), Shown::Plain},
             {"openCircuitCounter", byteAt(bank, SourceOpenCircuitCounter), Shown::Plain},
             {"thermalDerating", byteAt(bank, SourceThermalDerating), Shown::Plain},
             {"thermalDeratingCounter", byteAt(bank, SourceThermalDeratingCounter),
              Shown::Plain},
             {"thermalShutdown", byteAt(bank, SourceThermalShutdown), Shown::Plain},
             {"thermalShutdownCounter", byteAt(bank, SourceThermalShutdownCounter),
              Shown::Plain},
             {"temperatureC", byteAt(bank, SourceTemperature), Shown::Plain}},
            allRead);
    }
    return readItems(link,
                     {{"ratedMedianUsefulLife", byteAt(bank, UsefulLife), Shown::Plain},
                      {"internalReferenceTemperatureC", byteAt(bank, ReferenceTemperature),
                       Shown::Minus60},
                      {"ratedMedianUsefulLightSourceStarts", RatedStarts, Shown::Plain}},
                     allRead);
}

} // namespace

QJsonObject driverSettings(UARTSerial &link, DriverFamily family, bool *allRead)
{
    using namespace DriverOps;
    QJsonObject out;
    // The read-all thread's steps in its order; the current of every output
    // follows its first one.
    for (int step : readAllSteps(family)) {
        switch (step) {
        case StepChannelMask:
            out.insert("channelMask", valueOrNull(readAllStep(link, step), allRead));
            break;
        case StepAddressMode:
            out.insert("addressMode", choice(readAllStep(link, step), "single", "multiple",
                                             allRead));
            break;
        case StepBusPower:
            out.insert("busPower", choice(readAllStep(link, step), "disabled", "enabled",
                                          allRead));
            break;
        case StepCurrent: {
            QJsonObject currents;
            for (const auto &channel : channelOutputs(family)) {
                const int location = SettingsMap::CurrentLocation[channel.second - 1];
                currents.insert(channel.first,
                                valueOrNull(readWord(link, SettingsMap::CurrentBank, location),
                                            allRead));
            }
            out.insert("outputCurrentMa", currents);
            break;
        }
        case StepNtcType:
            out.insert("ntcType", choice(readAllStep(link, step), "33K", "10K", allRead));
            break;
        case StepOtpTrigger:
            out.insert("otpTriggerC", valueOrNull(readAllStep(link, step), allRead));
            break;
        case StepLevel:
            out.insert("dimLevel", valueOrNull(readAllStep(link, step), allRead));
            break;
        default:
            break;
        }
    }
    return out;
}

QJsonObject addOnData(UARTSerial &link, bool *allRead)
{
    QJsonObject out;
    QJsonObject bank0;
    out.insert("daliConfiguration", daliConfiguration(link, &bank0, allRead));
    out.insert("bank0", bank0);
    out.insert("bank1", luminaireInformation(link, allRead));
    QJsonObject energy202;
    energy202.insert("activeEnergy", readEnergy(link, EnergyBank::ActiveEnergy, allRead));
    energy202.insert("activePower", readEnergy(link, EnergyBank::ActivePower, allRead));
    out.insert("bank202", energy202);
    QJsonObject energy203;
    energy203.insert("apparentEnergy", readEnergy(link, EnergyBank::ApparentEnergy, allRead));
    energy203.insert("apparentPower", readEnergy(link, EnergyBank::ApparentPower, allRead));
    out.insert("bank203", energy203);
    for (int bank : {Diagnostics::ControlGearBank, Diagnostics::LightSourceBank,
                     Diagnostics::LuminaireBank})
        out.insert(QStringLiteral("bank%1").arg(bank), diagnostics(link, bank, allRead));
    return out;
}

QString text(const QJsonObject &object, int indent)
{
    QString out;
    const QString pad(indent, QLatin1Char(' '));
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isObject()) {
            out += pad + it.key() + ":\n" + text(v.toObject(), indent + 2);
            continue;
        }
        QString shown;
        if (v.isNull())
            shown = QStringLiteral("(read failed)");
        else if (v.isBool())
            shown = v.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
        else if (v.isDouble())
            shown = QString::number(v.toDouble(), 'g', 17);
        else
            shown = v.toString();
        out += pad + it.key() + ": " + shown + '\n';
    }
    return out;
}

} // namespace SettingsReport
