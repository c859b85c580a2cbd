#include "core/report/settingsreport.h"

#include "core/addon/bankitems.h"
#include "core/addon/clobank.h"
#include "core/addon/daliconfig.h"
#include "core/addon/energybank.h"
#include "core/addon/levelbyte.h"
#include "core/addon/luminairebank.h"
#include "core/addon/numbertext.h"
#include "core/addon/stdbank.h"
#include "core/common/programversion.h"
#include "core/driver/driverops.h"
#include "core/link/bankaccess.h"
#include "core/link/uartdrv.h"

#include <QLocale>

#include <algorithm>
#include <cmath>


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
                      QVector<int> *bytes, int pauseMs = 0, const BankAccess::StopFn &stop = {})
{
    if (reads == BankReads::Fast)
        return BankAccess::readRunFast(link, bank, first, count, bytes, stop, pauseMs);
    return BankAccess::readRun(link, bank, first, count, bytes, stop, pauseMs);
}

// count bytes from `first`, ReadFailed for each one that could not be read;
// a failure ends a run, and a new run starts after the failed byte.
QVector<int> readEach(UARTSerial &link, BankReads reads, int bank, int first, int count,
                      int pauseMs, const BankAccess::StopFn &stop)
{
    QVector<int> out;
    while (out.size() < count) {
        QVector<int> bytes;
        readBytes(link, reads, bank, first + out.size(), count - out.size(), &bytes, pauseMs,
                  stop);
        out += bytes;
        if (out.size() < count)
            out.append(UARTSerial::ReadFailed);
        while (BankAccess::stopped(stop) && out.size() < count)
            out.append(UARTSerial::ReadFailed);
    }
    return out;
}

// Big-endian number of `count` bytes from bytes[at]; false when one failed.
bool numberAt(const QVector<int> &bytes, int at, int count, quint64 *number)
{
    quint64 n = 0;
    for (int i = at; i < at + count; ++i) {
        if (bytes.at(i) == UARTSerial::ReadFailed)
            return false;
        n = (n << 8) | quint64(bytes.at(i));
    }
    *number = n;
    return true;
}

QString stepKey(int k)
{
    return QStringLiteral("step%1").arg(k + 1);
}

// An energy-reporting value in its unit: the stored number times ten to the
// power of its scale byte. Dividing by an exact power of ten keeps 147.5 as
// the double nearest to 147.5.
double energyValue(const QVector<int> &bytes)
{
    quint64 value = 0;
    for (int i = 1; i < bytes.size(); ++i)
        value = (value << 8) | quint64(bytes.at(i) & 0xFF);
    const int exponent = EnergyBank::exponent(bytes.first());
    double power = 1;
    for (int i = 0; i < qAbs(exponent); ++i)
        power *= 10;
    return exponent < 0 ? double(value) / power : double(value) * power;
}

// The report's value of a catalogue item from its bytes.
QJsonValue itemValue(const BankItem &item, const QVector<int> &bytes)
{
    if (item.format == BankFormat::Text)
        return LuminaireBank::decodeText(bytes).text;
    if (item.format == BankFormat::Energy)
        return energyValue(bytes);
    quint64 number = 0;
    for (int byte : bytes)
        number = (number << 8) | quint64(byte);
    switch (item.format) {
    case BankFormat::Tenths:
        return double(number) / 10;
    case BankFormat::Hundredths:
        return double(number) / 100;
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
QJsonObject readBank(UARTSerial &link, int bank, BankReads reads, bool *allRead,
                     const BankAccess::StopFn &stop = {})
{
    QVector<BankItem> items = BankItems::ofBank(bank);
    std::stable_sort(items.begin(), items.end(),
                     [](const BankItem &a, const BankItem &b) { return a.location < b.location; });
    QJsonObject out;
    // The power of ten of each energy value that was read.
    QJsonObject scales;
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
        readBytes(link, reads, bank, first, count, &bytes, pauseMs, stop);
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
            const QVector<int> itemBytes = bytes.mid(offset, item.width);
            out.insert(QString::fromLatin1(item.key), itemValue(item, itemBytes));
            if (item.format == BankFormat::Energy)
                scales.insert(QString::fromLatin1(item.key),
                              EnergyBank::exponent(itemBytes.first()));
        }
    }
    if (!scales.isEmpty())
        out.insert("scale", scales);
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

// Bank 0 keeps the firmware version as two bytes, major then minor.
constexpr int FirmwareVersionLocation = 9;

constexpr int AddOnBanks[] = {1, 202, 203, 205, 206, 207};
// The parts of `read --all`: the settings, the DALI configuration, six banks,
// CLO and STD.
constexpr int ReadAllParts = 2 + int(sizeof AddOnBanks / sizeof AddOnBanks[0]) + 2;

// Counts the parts of a long read for its watcher.
class Parts
{
public:
    explicit Parts(const Watch &watch) : m_watch(watch) {}
    // One more part is done; false when the read is to stop.
    bool next()
    {
        ++m_done;
        if (m_watch.step)
            m_watch.step(m_done, ReadAllParts);
        return !BankAccess::stopped(m_watch.stop);
    }
    const BankAccess::StopFn &stop() const { return m_watch.stop; }

private:
    const Watch &m_watch;
    int m_done = 0;
};

QJsonObject cloProfile(UARTSerial &link, DriverFamily family, bool *allRead, BankReads reads,
                       const BankAccess::StopFn &stop)
{
    QJsonObject out;
    const QVector<int> enable =
        readEach(link, reads, CloBank::Bank, CloBank::EnableLocation, 1, 0, stop);
    out.insert("enabled", enable.first() == UARTSerial::ReadFailed
                              ? valueOrNull(enable.first(), allRead)
                              : QJsonValue(enable.first() != 0));

    // The times and the level bytes lie together, times first. The page
    // pauses before each byte so that its own reads of the enable byte get
    // their turn on the link; a fast read has nothing to wait for.
    const bool paced = reads == BankReads::Addressed;
    const int first = CloBank::FirstTimeLocation;
    const QVector<int> steps =
        readEach(link, reads, CloBank::Bank, first, 2 * CloBank::Steps,
                 paced ? CloBank::InfoReadPauseMs : 0, stop);
    QJsonObject stepsOut;
    for (int k = 0; k < CloBank::Steps; ++k) {
        const int level = steps.at(CloBank::FirstLevelLocation - first + k);
        QJsonObject step;
        step.insert("time", valueOrNull(steps.at(CloBank::FirstTimeLocation - first + k),
                                             allRead));
        step.insert("level", level == UARTSerial::ReadFailed
                                 ? valueOrNull(level, allRead)
                                 : QJsonValue(LevelByte::toPercent(level)));
        stepsOut.insert(stepKey(k), step);
    }
    out.insert("steps", stepsOut);

    // One block per channel the family keeps, named as its channel.
    QJsonObject times;
    const QList<int> blocks = CloBank::currentTimeBlocks(familyInfo(family).guiType);
    const QList<ChannelOutput> &channels = familyInfo(family).channels;
    for (int i = 0; i < blocks.size(); ++i) {
        const QVector<int> bytes = readEach(
            link, reads, CloBank::Bank,
            CloBank::FirstBlockLocation + (blocks.at(i) - 1) * CloBank::BlockBytes,
            CloBank::BlockBytes, paced ? CloBank::CurrentTimeReadPauseMs : 0, stop);
        quint64 seconds = 0;
        const QString name = i < channels.size() ? QString::fromLatin1(channels.at(i).name)
                                                 : QStringLiteral("block%1").arg(blocks.at(i));
        if (numberAt(bytes, 0, CloBank::BlockBytes, &seconds)) {
            times.insert(name, double(seconds));
        } else {
            *allRead = false;
            times.insert(name, QJsonValue());
        }
    }
    out.insert("currentTime", times);
    return out;
}

// The mode names in the order of the window's selector.
const char *const StdModeNames[StdBank::Modes] = {"Disable", "Fixed timer",
                                                  "Midnight centric timer",
                                                  "Ratio rescale timer"};

QJsonObject stdProfile(UARTSerial &link, bool *allRead, BankReads reads,
                       const BankAccess::StopFn &stop)
{
    using namespace StdBank;
    // Mode and times, the levels, then shift and fades: three runs.
    const QVector<int> modeAndTimes =
        readEach(link, reads, Bank, ModeLocation, 1 + Steps, 0, stop);
    const QVector<int> levels =
        readEach(link, reads, Bank, FirstLevelLocation, Steps, 0, stop);
    const QVector<int> shiftAndFades =
        readEach(link, reads, Bank, ShiftLocation, 1 + Steps, 0, stop);

    QJsonObject out;
    const int mode = modeAndTimes.first();
    const bool modeRead = mode != UARTSerial::ReadFailed;
    out.insert("mode", modeRead ? QJsonValue(stdModeName(modeIndex(mode)))
                                : valueOrNull(mode, allRead));
    const int shift = shiftAndFades.first();
    out.insert("midnightShift", shift == UARTSerial::ReadFailed
                                    ? valueOrNull(shift, allRead)
                                    : QJsonValue(shiftFromByte(shift)));
    QJsonObject steps;
    for (int k = 0; k < Steps; ++k) {
        QJsonObject step;
        const int count = modeAndTimes.at(1 + k);
        if (!modeRead || count == UARTSerial::ReadFailed) {
            *allRead = false;
            step.insert("time", QJsonValue());
        } else {
            step.insert("time", stepTime(count, modeIndex(mode)).toString(QStringLiteral("hh:mm")));
        }
        const int level = levels.at(k);
        step.insert("level", level == UARTSerial::ReadFailed
                                 ? valueOrNull(level, allRead)
                                 : QJsonValue(LevelByte::toPercent(level)));
        step.insert("fade", valueOrNull(shiftAndFades.at(1 + k), allRead));
        steps.insert(stepKey(k), step);
    }
    out.insert("steps", steps);
    return out;
}

// addOnData's members into *out, one part per bank; false when stopped.
bool addOnParts(UARTSerial &link, bool *allRead, BankReads reads, Parts &parts,
                QJsonObject *out)
{
    QJsonObject bank0;
    out->insert("daliConfiguration", daliConfiguration(link, reads, &bank0, allRead));
    out->insert("bank0", bank0);
    if (!parts.next())
        return false;
    // Bank 0's identity comes with the DALI configuration, in its read's order.
    for (int bank : AddOnBanks) {
        out->insert(QStringLiteral("bank%1").arg(bank),
                    readBank(link, bank, reads, allRead, parts.stop()));
        if (!parts.next())
            return false;
    }
    return true;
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
            out.insert("outputCurrent", currents);
            break;
        }
        case StepNtcType:
            out.insert("ntcType", choice(readAllStep(link, step), "33K", "10K", allRead));
            break;
        case StepOtpTrigger:
            out.insert("otpTrigger", valueOrNull(readAllStep(link, step), allRead));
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
    const Watch none;
    Parts parts(none);
    QJsonObject out;
    addOnParts(link, allRead, reads, parts, &out);
    return out;
}

QString stdModeName(int index)
{
    return index >= 0 && index < StdBank::Modes ? QString::fromLatin1(StdModeNames[index])
                                                : QString();
}

int stdModeIndex(const QString &name)
{
    for (int i = 0; i < StdBank::Modes; ++i) {
        if (name == QLatin1String(StdModeNames[i]))
            return i;
    }
    return -1;
}

QJsonObject cloProfile(UARTSerial &link, DriverFamily family, bool *allRead)
{
    return cloProfile(link, family, allRead, BankReads::Fast, BankAccess::StopFn());
}

QJsonObject stdProfile(UARTSerial &link, bool *allRead)
{
    return stdProfile(link, allRead, BankReads::Fast, BankAccess::StopFn());
}

QJsonValue firmwareVersion(UARTSerial &link, bool *allRead)
{
    QVector<int> bytes;
    if (!BankAccess::readRunFast(link, 0, FirmwareVersionLocation, 2, &bytes).ok()) {
        *allRead = false;
        return QJsonValue();
    }
    return QStringLiteral("%1.%2").arg(bytes.at(0)).arg(bytes.at(1));
}

QJsonObject readAll(UARTSerial &link, DriverFamily family, const QString &port, bool *allRead,
                    BankReads reads, const Watch &watch)
{
    Parts parts(watch);
    QJsonObject out;
    out.insert("schemaVersion", SchemaVersion);
    out.insert("port", port);
    out.insert("family", QString::fromLatin1(familyInfo(family).name));
    // Who the driver is comes first: a person at a terminal sees it before
    // the long read.
    out.insert("firmwareVersion", firmwareVersion(link, allRead));
    if (watch.identified)
        watch.identified(out);
    out.insert("settings", driverSettings(link, family, allRead));
    if (!parts.next() || !addOnParts(link, allRead, reads, parts, &out))
        return out;
    out.insert("clo", cloProfile(link, family, allRead, reads, parts.stop()));
    if (!parts.next())
        return out;
    out.insert("std", stdProfile(link, allRead, reads, parts.stop()));
    parts.next();
    return out;
}

int failedCount(const QJsonObject &object)
{
    int failed = 0;
    for (const QJsonValue &v : object) {
        if (v.isNull())
            ++failed;
        else if (v.isObject())
            failed += failedCount(v.toObject());
    }
    return failed;
}

QJsonObject report(const QJsonObject &readAll, const QDateTime &time, const QString &version,
                   const ReportFields &fields)
{
    QJsonObject out = readAll;
    // A local time prints without its offset; as an offset time it has one.
    out.insert("time", time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate));
    out.insert("programVersion", version);
    out.insert("failedCount", failedCount(readAll));
    out.insert("handover", handover(fields));
    return out;
}

QJsonObject handover(const ReportFields &fields)
{
    return {{"customer", fields.customer},
            {"site", fields.site},
            {"technician", fields.technician},
            {"note", fields.note}};
}

QString programVersion()
{
    return ProgramVersion::full();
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
        else if (v.isDouble() && v.toDouble() == std::floor(v.toDouble())
                 && std::fabs(v.toDouble()) < 1e15)
            shown = QString::number(qint64(v.toDouble()));
        else if (v.isDouble())
            shown = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        else
            shown = v.toString();
        out += pad + it.key() + ": " + shown + '\n';
    }
    return out;
}

} // namespace SettingsReport
