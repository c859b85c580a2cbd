#include "production/profileapply.h"

#include "production/stationtool.h"
#include "core/driver/driverops.h"
#include "core/link/bankaccess.h"
#include "core/link/dalirun.h"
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

// One setting as apply writes it: its name, each (location, byte), and what
// the driver needs around the unlock of its first bank.
struct Written
{
    QString name;
    QList<QPair<MemLocation, int>> bytes;
    int pauseAfterUnlockMs = 0; // before the setting's first write
    bool judgeUnlock = false;   // the unlock's answer must be the key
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
    const bool multiChannel = familyInfo(family).hasAddressMode;
    if (multiChannel) {
        all.append({QStringLiteral("channelMask"),
                    {{ChannelMask, channelMask(family, values)}},
                    ChannelUnlockPauseMs});
        all.append({QStringLiteral("addressMode"),
                    {{AddressMode, values.addressMode}},
                    familyInfo(family).addressModePauseMs});
    }
    all.append({QStringLiteral("busPower"), {{BusPower, values.busPower}}});
    // The multi-channel driver's current unlock must answer with the key.
    all.append({QStringLiteral("outputCurrent"), currentBytes, 0, multiChannel});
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

bool applyInRuns(UARTSerial &link, DriverFamily family, const ProfileValues &values,
                 const std::function<void(const QString &, bool)> &step)
{
    using BankAccess::BankRun;
    using BankAccess::Check;
    const QList<Written> settings = written(family, values);
    // The banks in the order the settings first name them, each with its
    // writes in the settings' order.
    QVector<BankRun> runs;
    const auto runOf = [&runs](int bank) -> BankRun & {
        for (BankRun &run : runs)
            if (run.bank == bank)
                return run;
        BankRun run;
        run.bank = bank;
        run.unlockCheck = Check::None;
        runs.append(run);
        return runs.last();
    };
    for (const Written &setting : settings) {
        for (const auto &b : setting.bytes) {
            BankRun &run = runOf(b.first.bank);
            if (run.writes.isEmpty())
                run.pauseAfterUnlockMs = qMax(run.pauseAfterUnlockMs, setting.pauseAfterUnlockMs);
            if (setting.judgeUnlock)
                run.unlockCheck = Check::Echo;
            run.writes.append({b.first.location, b.second});
        }
    }
    if (StationTool::lost(link))
        return false;
    if (familyInfo(family).hasAddressMode) {
        // The driver takes new current settings only at full output; the
        // recall ends write access, so it comes before every write.
        DaliRun run(link);
        run.command<DaliCommands::rowOf("RECALL MAX LEVEL")>({}, DaliRun::After::Nothing);
        link.clock().sleep(SettingsMap::RecallPauseMs);
    }
    const QVector<BankOutcome> outcomes = BankAccess::writeBanksFast(link, runs);
    if (StationTool::lost(link))
        return false;
    // A setting is written when every run it has bytes in got past them.
    const auto writtenAt = [&](const MemLocation &where) {
        for (int r = 0; r < runs.size(); ++r) {
            if (runs.at(r).bank != where.bank)
                continue;
            const BankOutcome &outcome = outcomes.at(r);
            if (outcome.ok())
                return true;
            // Failed at the unlock, or at this byte or one before it.
            if (outcome.kind != BankOutcome::Failed || outcome.location == BankAccess::LockLocation)
                return false;
            for (const auto &w : runs.at(r).writes) {
                if (w.first == outcome.location)
                    return false;
                if (w.first == where.location)
                    return true;
            }
            return false;
        }
        return false;
    };
    bool all = true;
    for (const Written &setting : settings) {
        bool ok = true;
        for (const auto &b : setting.bytes)
            ok = ok && writtenAt(b.first);
        all = all && ok;
        step(setting.name, ok);
    }
    // Last: DALI answers nothing to a direct level; whatever the line sends
    // next keeps the frame pause after it.
    DaliRun run(link);
    run.frame(ToolFrame::directArcPower(quint8(values.dimLevel)), DaliRun::After::Pause);
    return all;
}

QStringList loadStrict(const QString &path, DriverFamily *family, ProfileValues *values,
                       const DriverFamily *given)
{
    // A FIFO would wait for a writer for good; a directory or a device is no
    // file to read.
    const QFileInfo info(path);
    if (!info.exists())
        return {path + tr(": cannot read the file")};
    if (!info.isFile())
        return {path + tr(": not a regular file")};
    DriverFamily named;
    if (given && familyOfFile(path, &named) && named != *given)
        return {path + tr(": the file name names %1 drivers, not %2")
                           .arg(QString::fromLatin1(familyInfo(named).name),
                                QString::fromLatin1(familyInfo(*given).name))};
    if (given) {
        *family = *given;
    } else if (!familyOfFile(path, family)) {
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
    // Every written location in one run: DTR1 where the bank changes, DTR0
    // where the location jumps, one READ per byte (the driver steps DTR0
    // on). Bytes a failed run did not reach are read one by one, so a
    // location that does not answer is named.
    QMap<QPair<int, int>, int> held; // (bank, location) -> byte
    for (const Written &setting : settings)
        for (const auto &b : setting.bytes)
            held.insert({b.first.bank, b.first.location}, UARTSerial::ReadFailed);
    const QList<QPair<int, int>> places = held.keys(); // sorted by bank, then location
    QVector<BankAccess::BankSpan> spans;
    for (const auto &place : places) {
        if (!spans.isEmpty() && spans.last().bank == place.first
            && spans.last().first + spans.last().count == place.second)
            ++spans.last().count;
        else
            spans.append({place.first, place.second, 1});
    }
    QVector<int> bytes;
    BankAccess::readSpansFast(link, spans, &bytes);
    for (int k = 0; k < bytes.size() && k < places.size(); ++k)
        held[places.at(k)] = bytes.at(k);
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
