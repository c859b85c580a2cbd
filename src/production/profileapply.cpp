#include "profileapply.h"

#include "stationtool.h"
#include "core/driver/driverops.h"
#include "core/link/bankaccess.h"
#include "core/link/uartdrv.h"

#include <QMap>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace ProfileApply {

namespace {

// The driver's channel mask for the profile's channel state. The state
// carries CH02 as 2 and CH03 as 4; the three-channel mask has the same bits,
// the two-channel driver's CH02 is its output 3.
int channelMask(DriverFamily family, const ProfileValues &values)
{
    return family == DriverFamily::ThreeChannel ? values.channelState
                                                : twoChannelMask(values.channelState & 2);
}

// The output the current is programmed on: 0 all, else 1 to 3.
int currentOutput(DriverFamily family, const ProfileValues &values)
{
    return outputOfListIndex(family, values.currentChannel);
}

// One setting as apply writes it: its name and each (location, byte).
struct Written
{
    QString name;
    QList<QPair<MemLocation, int>> bytes;
};

QList<Written> written(DriverFamily family, const ProfileValues &values)
{
    using namespace SettingsMap;
    const int current = clampCurrent(decimalValue(values.current));
    QList<QPair<MemLocation, int>> currentBytes;
    const int output = currentOutput(family, values);
    for (int o = 1; o <= 3; ++o) {
        if (output != 0 && output != o)
            continue;
        const int loc = CurrentLocation[o - 1];
        currentBytes.append({MemLocation{CurrentBank, loc}, current / 256});
        currentBytes.append({MemLocation{CurrentBank, loc + 1}, current % 256});
    }
    const int trigger = clampOtpTrigger(decimalValue(values.otpTrigger));

    QList<Written> all;
    if (familyInfo(family).hasAddressMode) {
        all.append({QStringLiteral("channelMask"), {{ChannelMask, channelMask(family, values)}}});
        all.append({QStringLiteral("addressMode"), {{AddressMode, values.addressMode}}});
    }
    all.append({QStringLiteral("busPower"), {{BusPower, values.busPower}}});
    all.append({QStringLiteral("outputCurrent"), currentBytes});
    all.append({QStringLiteral("otp"),
                {{OtpTrigger, trigger},
                 {OtpEnd, trigger + OtpHysteresis},
                 {NtcType, values.ntcType}}});
    return all;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("ProfileApply", text);
}

} // namespace

bool familyOfFile(const QString &path, DriverFamily *family)
{
    return familyFromProfileFile(QFileInfo(path).fileName(), family);
}

bool apply(UARTSerial &link, DriverFamily family, const ProfileValues &values,
           const std::function<void(const QString &, bool)> &step)
{
    using DriverOps::Verify;
    bool all = true;
    // Each setting in turn, until the tool is lost: a write that failed for
    // want of a port says nothing about the driver, and nothing after it
    // can be sent.
    auto report = [&](const QString &name, const std::function<bool()> &write) {
        if (StationTool::lost(link)) {
            all = false;
            return;
        }
        const bool ok = write();
        if (StationTool::lost(link)) {
            all = false;
            return;
        }
        all = all && ok;
        step(name, ok);
    };

    const int current = clampCurrent(decimalValue(values.current));
    if (family == DriverFamily::SingleChannel) {
        report(QStringLiteral("busPower"), [&] {
            return DriverOps::writeBusPower(link, values.busPower, Verify::JudgeInOneRun);
        });
        report(QStringLiteral("outputCurrent"), [&] {
            return DriverOps::programSingleCurrent(link, current, Verify::JudgeInOneRun);
        });
    } else {
        report(QStringLiteral("channelMask"), [&] {
            return DriverOps::writeChannelMask(link, channelMask(family, values), Verify::JudgeInOneRun);
        });
        const int pause = familyInfo(family).addressModePauseMs;
        report(QStringLiteral("addressMode"), [&] {
            return DriverOps::writeAddressMode(link, values.addressMode, pause, Verify::JudgeInOneRun);
        });
        report(QStringLiteral("busPower"), [&] {
            return DriverOps::writeBusPower(link, values.busPower, Verify::JudgeInOneRun);
        });
        report(QStringLiteral("outputCurrent"), [&] {
            return DriverOps::programOutputCurrent(link, currentOutput(family, values), current,
                                                   Verify::JudgeInOneRun)
                   == 0;
        });
    }
    const int trigger = clampOtpTrigger(decimalValue(values.otpTrigger));
    report(QStringLiteral("otp"), [&] {
        return DriverOps::writeOtp(link, trigger, values.ntcType, Verify::JudgeInOneRun);
    });
    if (StationTool::lost(link))
        return false;
    // Last, since programming the current recalls the maximum level. DALI
    // answers nothing to a direct level, so there is nothing to confirm.
    DriverOps::directArcPower(link, values.dimLevel);
    return all;
}

QStringList loadStrict(const QString &path, DriverFamily *family, ProfileValues *values)
{
    // A FIFO would wait for a writer for good; a directory or a device is no
    // file to read.
    const QFileInfo info(path);
    if (!info.exists())
        return {path + tr(": cannot read the file")};
    if (!info.isFile())
        return {path + tr(": not a regular file")};
    if (!familyOfFile(path, family)) {
        QStringList files;
        for (const FamilyInfo &f : allFamilies())
            files.append(QString::fromLatin1(f.profileFile));
        const QString last = files.takeLast();
        return {path + ": the file name names no driver family ("
                + files.join(QStringLiteral(", ")) + " or " + last + ')'};
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        return {path + ": cannot read the file"};
    probe.close();
    QList<Profile::Problem> problems;
    if (Profile::readStrict(path, *family, values, &problems))
        return {};
    QStringList messages;
    for (const Profile::Problem &problem : problems) {
        QString where = path;
        if (problem.line > 0)
            where += QLatin1Char(':') + QString::number(problem.line);
        if (!problem.key.isEmpty())
            where += QStringLiteral(": ") + problem.key;
        messages.append(where + ": " + problem.text);
    }
    messages.append(path + tr(": profile not applied, nothing was sent to the driver"));
    return messages;
}

bool readBack(UARTSerial &link, DriverFamily family, const ProfileValues &values,
              const std::function<void(const QString &, const QString &)> &step)
{
    const QList<Written> settings = written(family, values);
    // Every written location, read in runs of neighbours: one load of the
    // bank and the first location, then one READ per byte (the driver steps
    // DTR0 on). A run that fails is read byte by byte, so a location that
    // does not answer is named.
    QMap<QPair<int, int>, int> held; // (bank, location) -> byte
    for (const Written &setting : settings)
        for (const auto &b : setting.bytes)
            held.insert({b.first.bank, b.first.location}, UARTSerial::ReadFailed);
    const QList<QPair<int, int>> places = held.keys(); // sorted by bank, then location
    for (int i = 0; i < places.size();) {
        int end = i + 1;
        while (end < places.size() && places.at(end).first == places.at(i).first
               && places.at(end).second == places.at(end - 1).second + 1)
            ++end;
        QVector<int> bytes;
        if (BankAccess::readRunFast(link, places.at(i).first, places.at(i).second, end - i, &bytes)
                .ok()
            && bytes.size() == end - i) {
            for (int k = i; k < end; ++k)
                held[places.at(k)] = bytes.at(k - i);
        }
        i = end;
    }
    bool all = true;
    for (const Written &setting : settings) {
        QString difference;
        for (const auto &b : setting.bytes) {
            int byte = held.value({b.first.bank, b.first.location});
            if (byte == UARTSerial::ReadFailed)
                byte = DriverOps::readByte(link, b.first);
            if (byte == b.second)
                continue;
            const QString where =
                tr("bank %1 location %2").arg(b.first.bank).arg(b.first.location);
            if (StationTool::lost(link))
                return false;
            difference = byte == UARTSerial::ReadFailed
                             ? tr("%1 could not be read").arg(where)
                             : tr("%1 holds %2, %3 was written").arg(where).arg(byte).arg(b.second);
            break;
        }
        all = all && difference.isEmpty();
        step(setting.name, difference);
    }
    return all;
}

} // namespace ProfileApply
