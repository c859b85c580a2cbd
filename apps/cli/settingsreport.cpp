#include "settingsreport.h"

#include "addon/daliconfig.h"
#include "addon/bankitems.h"
#include "driverwin/driverops.h"
#include "addon/energybank.h"
#include "addon/luminairebank.h"
#include "addon/numbertext.h"
#include "link/bankaccess.h"
#include "link/uartdrv.h"

#include <algorithm>


namespace SettingsReport {

namespace {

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
    QList<QPair<QString, int>> outputs;
    for (const ChannelOutput &c : familyInfo(family).channels)
        outputs.append({QString::fromLatin1(c.name), c.output});
    return outputs;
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

// count bytes from `first` the chosen way.
BankOutcome readBytes(UARTSerial &link, BankReads reads, int bank, int first, int count,
                      QVector<int> *bytes, int pauseMs = 0)
{
    if (reads == BankReads::Fast)
        return BankAccess::readRunFast(link, bank, first, count, bytes, {}, pauseMs);
    return BankAccess::readRun(link, bank, first, count, bytes, {}, pauseMs);
}

// The report's value of a catalogue item from its bytes.
QJsonValue itemValue(const BankItem &item, const QVector<int> &bytes)
{
    if (item.format == BankFormat::Text)
        return LuminaireBank::decodeText(bytes).text;
    if (item.format == BankFormat::Energy)
        return EnergyBank::valueText(bytes);
    quint64 number = 0;
    for (int byte : bytes)
        number = (number << 8) | quint64(byte);
    switch (item.format) {
    case BankFormat::Tenths:
        return NumberText::tenths(number);
    case BankFormat::Hundredths:
        return NumberText::hundredths(number);
    case BankFormat::Minus60:
        return NumberText::minus60(int(number)).toInt();
    default:
        break;
    }
    // JSON numbers are doubles, and identity numbers are names rather than
    // quantities: the six- and eight-byte ones go as decimal text.
    if (item.width >= 6)
        return QString::number(number);
    return double(number);
}

// Every catalogue item of a bank. Items that follow each other without a gap
// are read as one run; an item whose bytes could not all be read is null, and
// the read goes on with the item after it, as it would item by item.
QJsonObject readBank(UARTSerial &link, int bank, BankReads reads, bool *allRead)
{
    QVector<BankItem> items = BankItems::ofBank(bank);
    std::stable_sort(items.begin(), items.end(),
                     [](const BankItem &a, const BankItem &b) { return a.location < b.location; });
    QJsonObject out;
    int next = 0;
    while (next < items.size()) {
        // The stretch of adjoining items from `next` on that share its pace: a
        // paced item keeps its pause, and the others are not slowed to it.
        int end = next + 1;
        const int pauseMs = items.at(next).pauseMs;
        while (reads == BankReads::Fast && end < items.size()
               && items.at(end).location == items.at(end - 1).location + items.at(end - 1).width
               && items.at(end).pauseMs == pauseMs)
            ++end;
        const int first = items.at(next).location;
        const int count = items.at(end - 1).location + items.at(end - 1).width - first;
        QVector<int> bytes;
        readBytes(link, reads, bank, first, count, &bytes, pauseMs);
        for (; next < end; ++next) {
            const BankItem &item = items.at(next);
            const int offset = item.location - first;
            if (offset + item.width > bytes.size()) {
                // The item the run failed in: null, and a new run after it.
                *allRead = false;
                out.insert(QString::fromLatin1(item.key), QJsonValue());
                ++next;
                break;
            }
            out.insert(QString::fromLatin1(item.key),
                       itemValue(item, bytes.mid(offset, item.width)));
        }
    }
    return out;
}

// The all-tab read: the settings and status into the result, the bank-0
// identity it reads between them into *bank0.
QJsonObject daliConfiguration(UARTSerial &link, BankReads reads, QJsonObject *bank0,
                              bool *allRead)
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

    // The identity bytes in the all-tab read's own order: each number is a
    // plain ascending run, so the fast way reads it as one.
    bool identityRead = true;
    auto number = [&](int first, int last, Bank0Number place) {
        QVector<int> bytes;
        if (reads == BankReads::Fast) {
            if (!BankAccess::readRunFast(link, 0, place.first, place.count, &bytes).ok()) {
                identityRead = false;
                return QJsonValue();
            }
        } else {
            for (int code = first; code <= last; ++code) {
                const int byte = readAllTabStep(link, code);
                if (byte == UARTSerial::ReadFailed) {
                    identityRead = false;
                    return QJsonValue();
                }
                bytes.append(byte);
            }
        }
        quint64 n = 0;
        for (int byte : bytes)
            n = appendByte(n, byte);
        return QJsonValue(QString::number(n));
    };
    bank0->insert("gtin", number(AllGtinFirst, AllGtinLast, Gtin));
    bank0->insert("identification", number(AllIdFirst, AllIdLast, Identification));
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

QJsonObject addOnData(UARTSerial &link, bool *allRead, BankReads reads)
{
    QJsonObject out;
    QJsonObject bank0;
    out.insert("daliConfiguration", daliConfiguration(link, reads, &bank0, allRead));
    out.insert("bank0", bank0);
    // Bank 0's identity comes with the DALI configuration, in its read's order.
    for (int bank : {1, 202, 203, 205, 206, 207})
        out.insert(QStringLiteral("bank%1").arg(bank), readBank(link, bank, reads, allRead));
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
